#pragma once

// The tool windows' messages: what group windows, tool windows and the screenshot bubble say to the
// main window and hear from it, the calls the coordinator forwards, and the dock timing's reports.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

// Group windows and their tabs, both ways.
inline constexpr MessageName kToolWindowGroupReady{"toolWindow.groupReady"};
inline constexpr MessageName kToolWindowGroupInitFailed{"toolWindow.groupInitFailed"};
inline constexpr MessageName kToolWindowGroupActivateRequested{"toolWindow.groupActivateRequested"};
inline constexpr MessageName kToolWindowGroupCloseTabRequested{"toolWindow.groupCloseTabRequested"};
inline constexpr MessageName kToolWindowGroupTabsReordered{"toolWindow.groupTabsReordered"};
inline constexpr MessageName kToolWindowGroupDetachRequested{"toolWindow.groupDetachRequested"};
inline constexpr MessageName kToolWindowGroupBoundsChanged{"toolWindow.groupBoundsChanged"};
inline constexpr MessageName kToolWindowGroupMovePhase{"toolWindow.groupMovePhase"};
inline constexpr MessageName kToolWindowGroupApplyState{"toolWindow.groupApplyState"};
inline constexpr MessageName kToolWindowGroupSnapshotRequested{"toolWindow.groupSnapshotRequested"};
inline constexpr MessageName kToolWindowGroupPresent{"toolWindow.groupPresent"};
inline constexpr MessageName kToolWindowGroupHide{"toolWindow.groupHide"};
inline constexpr MessageName kToolWindowGroupEnsurePinned{"toolWindow.groupEnsurePinned"};
inline constexpr MessageName kToolWindowGroupVisibilityRequested{"toolWindow.groupVisibilityRequested"};
inline constexpr MessageName kToolWindowGroupDestroy{"toolWindow.groupDestroy"};
inline constexpr MessageName kToolWindowGroupMergePreview{"toolWindow.groupMergePreview"};
inline constexpr MessageName kToolWindowTabPinChanged{"toolWindow.tabPinChanged"};

// Every tool window.
inline constexpr MessageName kToolWindowReady{"toolWindow.ready"};
inline constexpr MessageName kToolWindowTransfer{"toolWindow.transfer"};
inline constexpr MessageName kToolWindowOpenTarget{"toolWindow.openTarget"};
inline constexpr MessageName kToolWindowPinChanged{"toolWindow.pinChanged"};
inline constexpr MessageName kToolWindowHidden{"toolWindow.hidden"};
inline constexpr MessageName kToolWindowRequestCapture{"toolWindow.requestCapture"};
inline constexpr MessageName kToolWindowCaptureCancelled{"toolWindow.captureCancelled"};
inline constexpr MessageName kToolWindowCaptureDisplayTopologyRequested{"toolWindow.captureDisplayTopologyRequested"};
inline constexpr MessageName kToolWindowThemeChanged{"toolWindow.themeChanged"};
inline constexpr MessageName kToolWindowAppearanceChanged{"toolWindow.appearanceChanged"};
inline constexpr MessageName kToolWindowInputFilesChosen{"toolWindow.inputFilesChosen"};
inline constexpr MessageName kToolWindowInputFileVet{"toolWindow.inputFileVet"};

// A global colour pick: started for a window, its sample handed back to that window.
inline constexpr MessageName kColorPickerGlobalRequested{"colorPicker.globalRequested"};
inline constexpr MessageName kColorPickerGlobalSamplePicked{"colorPicker.globalSamplePicked"};

// An agent's results, forwarded to the AI chat window.
inline constexpr MessageName kAgentTranslationResult{"agent.translationResult"};
inline constexpr MessageName kAgentOcrResult{"agent.ocrResult"};

// The dock timing's reports from the OCR and translation windows.
inline constexpr MessageName kOcrResultRendered{"ocr.resultRendered"};
inline constexpr MessageName kOcrDiagnosticRecordWritten{"ocr.diagnosticRecordWritten"};
inline constexpr MessageName kOcrBaselineAutorunFinished{"ocr.baselineAutorunFinished"};
inline constexpr MessageName kTranslationResultRendered{"translation.resultRendered"};
inline constexpr MessageName kTranslationDiagnosticRecordWritten{"translation.diagnosticRecordWritten"};

// The screenshot bubble, both ways (bare calls, no envelope).
inline constexpr MessageName kScreenshotBubbleReady{"screenshotBubble.ready"};
inline constexpr MessageName kScreenshotBubbleHideRequested{"screenshotBubble.hideRequested"};
inline constexpr MessageName kScreenshotBubbleCaptureRequested{"screenshotBubble.captureRequested"};
inline constexpr MessageName kScreenshotBubbleRestoreRequested{"screenshotBubble.restoreRequested"};
inline constexpr MessageName kScreenshotBubbleActionRequested{"screenshotBubble.actionRequested"};
inline constexpr MessageName kScreenshotBubbleImageRequested{"screenshotBubble.imageRequested"};
inline constexpr MessageName kScreenshotBubblePresent{"screenshotBubble.present"};
inline constexpr MessageName kScreenshotBubbleHide{"screenshotBubble.hide"};
inline constexpr MessageName kScreenshotBubbleDestroy{"screenshotBubble.destroy"};
inline constexpr MessageName kScreenshotBubbleConfigChanged{"screenshotBubble.configChanged"};

}  // namespace app
