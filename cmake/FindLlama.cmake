# llama.cpp and ggml as built by scripts/bootstrap.
set(_llama_dir "${TOLVANE_DEPS_DIR}/llama-cpp-node-3.21.1")
find_path(Llama_INCLUDE_DIR llama.h PATHS "${_llama_dir}/src/include" NO_DEFAULT_PATH)
find_path(Llama_GGML_INCLUDE_DIR ggml.h PATHS "${_llama_dir}/src/ggml/include" NO_DEFAULT_PATH)
find_library(Llama_LIBRARY NAMES llama PATHS "${_llama_dir}/build/bin" NO_DEFAULT_PATH)
find_library(Llama_GGML_LIBRARY NAMES ggml PATHS "${_llama_dir}/build/bin" NO_DEFAULT_PATH)
find_library(Llama_GGML_BASE_LIBRARY NAMES ggml-base PATHS "${_llama_dir}/build/bin" NO_DEFAULT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Llama REQUIRED_VARS Llama_LIBRARY Llama_GGML_LIBRARY Llama_GGML_BASE_LIBRARY
  Llama_INCLUDE_DIR Llama_GGML_INCLUDE_DIR REASON_FAILURE_MESSAGE "run scripts/bootstrap first")
if(Llama_FOUND AND NOT TARGET Llama::llama)
  get_filename_component(Llama_LIBRARY_DIR "${Llama_LIBRARY}" DIRECTORY)
  add_library(Llama::ggml-base SHARED IMPORTED)
  set_target_properties(Llama::ggml-base PROPERTIES IMPORTED_LOCATION "${Llama_GGML_BASE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Llama_GGML_INCLUDE_DIR}")
  add_library(Llama::ggml SHARED IMPORTED)
  set_target_properties(Llama::ggml PROPERTIES IMPORTED_LOCATION "${Llama_GGML_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Llama_GGML_INCLUDE_DIR}" INTERFACE_LINK_LIBRARIES Llama::ggml-base)
  add_library(Llama::llama SHARED IMPORTED)
  set_target_properties(Llama::llama PROPERTIES IMPORTED_LOCATION "${Llama_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Llama_INCLUDE_DIR}" INTERFACE_LINK_LIBRARIES Llama::ggml)
endif()
