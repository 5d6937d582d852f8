#include <cstring>
#include <stdexcept>

#include "onnx_interpreter/model/onnx_proto.h"

namespace onnxi {
namespace {

// Subgraphs nest through attributes; a bound keeps hostile files from exhausting the stack.
constexpr int kMaxDepth = 64;

enum WireType { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

class Reader {
public:
    Reader(std::string_view bytes, size_t base = 0) : bytes_(bytes), base_(base) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error(what + " at byte " + std::to_string(base_ + pos_));
    }

    uint64_t varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= bytes_.size())
                fail("truncated varint");
            const auto b = static_cast<uint8_t>(bytes_[pos_++]);
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        fail("varint longer than 10 bytes");
    }

    template <class T>
    T fixed()
    {
        if (bytes_.size() - pos_ < sizeof(T))
            fail("truncated fixed-width field");
        T v;
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

    std::pair<uint32_t, int> tag()
    {
        const uint64_t t = varint();
        const auto field = static_cast<uint32_t>(t >> 3);
        if (field == 0)
            fail("field number 0");
        return {field, static_cast<int>(t & 7)};
    }

    Reader sub()
    {
        const uint64_t n = varint();
        if (n > bytes_.size() - pos_)
            fail("length-delimited field runs past the end");
        Reader r(bytes_.substr(pos_, n), base_ + pos_);
        pos_ += n;
        return r;
    }

    std::string string() { return std::string(sub().bytes_); }

    void skip(int wire)
    {
        switch (wire) {
        case kVarint: varint(); break;
        case kFixed64: fixed<uint64_t>(); break;
        case kLengthDelimited: sub(); break;
        case kFixed32: fixed<uint32_t>(); break;
        default: fail("unsupported wire type " + std::to_string(wire));
        }
    }

    void expect(int wire, int want)
    {
        if (wire != want)
            fail("wire type " + std::to_string(wire) + " where " + std::to_string(want) + " was expected");
    }

    // Repeated scalars arrive packed or one per tag.
    template <class T, class Read>
    void repeated(int wire, int scalarWire, std::vector<T>& out, Read read)
    {
        if (wire == kLengthDelimited) {
            Reader r = sub();
            while (!r.atEnd())
                out.push_back(read(r));
        } else {
            expect(wire, scalarWire);
            out.push_back(read(*this));
        }
    }

private:
    std::string_view bytes_;
    size_t base_;
    size_t pos_ = 0;
};

int64_t asInt64(Reader& r) { return static_cast<int64_t>(r.varint()); }
int32_t asInt32(Reader& r) { return static_cast<int32_t>(r.varint()); }
float asFloat(Reader& r) { return r.fixed<float>(); }
double asDouble(Reader& r) { return r.fixed<double>(); }

void readGraph(Reader r, GraphProto& g, int depth);

TensorProto readTensor(Reader r)
{
    TensorProto t;
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        switch (field) {
        case 1: r.repeated(wire, kVarint, t.dims, asInt64); break;
        case 2: r.expect(wire, kVarint); t.dataType = asInt32(r); break;
        case 4: r.repeated(wire, kFixed32, t.floatData, asFloat); break;
        case 5: r.repeated(wire, kVarint, t.int32Data, asInt32); break;
        case 7: r.repeated(wire, kVarint, t.int64Data, asInt64); break;
        case 8: r.expect(wire, kLengthDelimited); t.name = r.string(); break;
        case 9: r.expect(wire, kLengthDelimited); t.rawData = r.string(); break;
        case 10: r.repeated(wire, kFixed64, t.doubleData, asDouble); break;
        case 14: r.expect(wire, kVarint); t.dataLocation = asInt32(r); break;
        default: r.skip(wire);
        }
    }
    return t;
}

AttributeProto readAttribute(Reader r, int depth)
{
    AttributeProto a;
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        switch (field) {
        case 1: r.expect(wire, kLengthDelimited); a.name = r.string(); break;
        case 2: r.expect(wire, kFixed32); a.f = r.fixed<float>(); break;
        case 3: r.expect(wire, kVarint); a.i = asInt64(r); break;
        case 4: r.expect(wire, kLengthDelimited); a.s = r.string(); break;
        case 5: r.expect(wire, kLengthDelimited); a.t = std::make_shared<TensorProto>(readTensor(r.sub())); break;
        case 6:
            r.expect(wire, kLengthDelimited);
            a.g = std::make_shared<GraphProto>();
            readGraph(r.sub(), *a.g, depth + 1);
            break;
        case 7: r.repeated(wire, kFixed32, a.floats, asFloat); break;
        case 8: r.repeated(wire, kVarint, a.ints, asInt64); break;
        case 9: r.expect(wire, kLengthDelimited); a.strings.push_back(r.string()); break;
        case 11: {
            r.expect(wire, kLengthDelimited);
            auto g = std::make_shared<GraphProto>();
            readGraph(r.sub(), *g, depth + 1);
            a.graphs.push_back(std::move(g));
            break;
        }
        default: r.skip(wire);
        }
    }
    return a;
}

void readShape(Reader r, ValueInfoProto& v)
{
    v.hasShape = true;
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        if (field != 1) {
            r.skip(wire);
            continue;
        }
        r.expect(wire, kLengthDelimited);
        Reader d = r.sub();
        DimensionProto dim;
        while (!d.atEnd()) {
            auto [df, dw] = d.tag();
            if (df == 1) {
                d.expect(dw, kVarint);
                dim.hasValue = true;
                dim.value = asInt64(d);
            } else if (df == 2) {
                d.expect(dw, kLengthDelimited);
                dim.param = d.string();
            } else {
                d.skip(dw);
            }
        }
        v.dims.push_back(std::move(dim));
    }
}

ValueInfoProto readValueInfo(Reader r)
{
    ValueInfoProto v;
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        if (field == 1) {
            r.expect(wire, kLengthDelimited);
            v.name = r.string();
        } else if (field == 2) {
            r.expect(wire, kLengthDelimited);
            Reader type = r.sub();
            while (!type.atEnd()) {
                auto [tf, tw] = type.tag();
                if (tf != 1) {
                    type.skip(tw);
                    continue;
                }
                type.expect(tw, kLengthDelimited);
                v.hasTensorType = true;
                Reader tensor = type.sub();
                while (!tensor.atEnd()) {
                    auto [ef, ew] = tensor.tag();
                    if (ef == 1) {
                        tensor.expect(ew, kVarint);
                        v.elemType = asInt32(tensor);
                    } else if (ef == 2) {
                        tensor.expect(ew, kLengthDelimited);
                        readShape(tensor.sub(), v);
                    } else {
                        tensor.skip(ew);
                    }
                }
            }
        } else {
            r.skip(wire);
        }
    }
    return v;
}

std::shared_ptr<const NodeProto> readNode(Reader r, int depth)
{
    auto n = std::make_shared<NodeProto>();
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        switch (field) {
        case 1: r.expect(wire, kLengthDelimited); n->input.push_back(r.string()); break;
        case 2: r.expect(wire, kLengthDelimited); n->output.push_back(r.string()); break;
        case 3: r.expect(wire, kLengthDelimited); n->name = r.string(); break;
        case 4: r.expect(wire, kLengthDelimited); n->opType = r.string(); break;
        case 5: r.expect(wire, kLengthDelimited); n->attribute.push_back(readAttribute(r.sub(), depth)); break;
        case 7: r.expect(wire, kLengthDelimited); n->domain = r.string(); break;
        default: r.skip(wire);
        }
    }
    return n;
}

void readGraph(Reader r, GraphProto& g, int depth)
{
    if (depth > kMaxDepth)
        r.fail("subgraphs nested deeper than " + std::to_string(kMaxDepth));
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        switch (field) {
        case 1: r.expect(wire, kLengthDelimited); g.node.push_back(readNode(r.sub(), depth)); break;
        case 2: r.expect(wire, kLengthDelimited); g.name = r.string(); break;
        case 5: r.expect(wire, kLengthDelimited); g.initializer.push_back(readTensor(r.sub())); break;
        case 11: r.expect(wire, kLengthDelimited); g.input.push_back(readValueInfo(r.sub())); break;
        case 12: r.expect(wire, kLengthDelimited); g.output.push_back(readValueInfo(r.sub())); break;
        default: r.skip(wire);
        }
    }
}

}  // namespace

ModelProto decodeModelProto(std::string_view bytes)
{
    ModelProto m;
    Reader r(bytes);
    while (!r.atEnd()) {
        auto [field, wire] = r.tag();
        if (field == 7) {
            r.expect(wire, kLengthDelimited);
            m.graph = std::make_shared<GraphProto>();
            readGraph(r.sub(), *m.graph, 0);
        } else if (field == 8) {
            r.expect(wire, kLengthDelimited);
            Reader o = r.sub();
            OperatorSetIdProto id;
            while (!o.atEnd()) {
                auto [of, ow] = o.tag();
                if (of == 1) {
                    o.expect(ow, kLengthDelimited);
                    id.domain = o.string();
                } else if (of == 2) {
                    o.expect(ow, kVarint);
                    id.version = asInt64(o);
                } else {
                    o.skip(ow);
                }
            }
            m.opsetImport.push_back(std::move(id));
        } else {
            r.skip(wire);
        }
    }
    return m;
}

TensorProto decodeTensorProto(std::string_view bytes)
{
    return readTensor(Reader(bytes));
}

}  // namespace onnxi
