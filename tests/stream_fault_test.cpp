// Faults injected through the stream layer: a read refused at any call, a write refused or cut
// short at any chunk, memory refused at any allocation. Each gives its own failure, and every
// block is released.
#include <gtest/gtest.h>

#include <functional>

#include "EncdDecd/EncdDecd.h"
#include "extract/copy.h"
#include "extract/extract.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;

const char kReadRefused[] = "Cannot read file \"source\". Input/output error";
const char kWriteRefused[] = "Cannot write file \"output\". No space left on device";

enum class Fault { None, RefuseRead, RefuseWrite, ShortWrite };

// A memory stream that fails once, at the `at`-th call of Read or Write (counted from 1): a
// refused read or write raises as the file streams do; a short write stores half of the bytes.
class FaultyStream final : public TStream {
  public:
    FaultyStream(Fault fault = Fault::None, int at = 0, bool pipe = false)
        : fault_(fault), at_(at), pipe_(pipe) {}
    explicit FaultyStream(const std::string& content) {
        inner_.WriteBuffer(content.data(), content.size());
        inner_.SetPosition(0);
    }
    void Arm(Fault fault, int at) { fault_ = fault, at_ = at, reads_ = writes_ = 0; }

    std::size_t Read(void* b, std::size_t n) override {
        if (++reads_ == at_ && fault_ == Fault::RefuseRead) throw EReadError(kReadRefused);
        return inner_.Read(b, n);
    }
    std::size_t Write(const void* b, std::size_t n) override {
        if (++writes_ == at_ && fault_ == Fault::RefuseWrite) throw EWriteError(kWriteRefused);
        if (writes_ == at_ && fault_ == Fault::ShortWrite) return inner_.Write(b, n / 2);
        return inner_.Write(b, n);
    }
    std::int64_t Seek(std::int64_t o, SeekOrigin origin) override {
        if (pipe_) throw EStreamError("Invalid stream position");
        return inner_.Seek(o, origin);
    }
    void SetSize(std::int64_t s) override {
        if (pipe_) throw EStreamError("A pipe cannot be cut back");
        inner_.SetSize(s);
    }
    bool CanCutBack() override { return !pipe_; }

    int Reads() const { return reads_; }
    int Writes() const { return writes_; }
    Bytes Content() const { return Bytes(inner_.Memory(), inner_.Memory() + inner_.DataSize()); }

  private:
    Fault fault_ = Fault::None;
    int at_ = 0;
    bool pipe_ = false;
    int reads_ = 0, writes_ = 0;
    TMemoryStream inner_;
};

// The one extraction into an output that can be cut back, and into one that cannot.
const struct Way {
    const char* name;
    bool pipe;
} kWays[] = {
    {"into a file", false},
    {"into a pipe", true},
};

// Sources that take the extraction through each of its passes, several 1 MiB reads each.
struct Source {
    const char* name;
    std::string text;
    Bytes document;
};

std::vector<Source> Sources() {
    const Bytes document = test::MakeDocument(3 << 20, 61);
    const std::string text = test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
    return {
        {"aligned", text, document},
        // Two Base64 characters ahead shift every group: the other groupings are tried.
        {"shifted", "ab " + text, document},
    };
}

// What one extraction with one armed fault did.
struct Outcome {
    std::string failure;  // "" when it ran to its end
    bool found = false;
    std::size_t blocksHeld = 0;  // blocks still held once every stream is gone
};

Outcome Extract(const Way& way, const Source& source, Fault fault, int at, bool faultySource,
                int* reads = nullptr, int* writes = nullptr) {
    Outcome o;
    const std::size_t before = LiveBlocks();
    {
        FaultyStream in(source.text), out(Fault::None, 0, way.pipe);
        (faultySource ? in : out).Arm(fault, at);
        try {
            o.found = CopyDocument(in, out);
            EXPECT_EQ(out.Content(), source.document) << way.name << " " << source.name;
        } catch (const Exception& e) {
            o.failure = e.Message();
        }
        // Whatever failed, the source was only read.
        EXPECT_EQ(in.Writes(), 0);
        EXPECT_EQ(in.Content(), test::ToBytes(source.text));
        if (reads) *reads = in.Reads();
        if (writes) *writes = out.Writes();
    }
    o.blocksHeld = LiveBlocks() - before;
    return o;
}

TEST(StreamFaults, AReadRefusedAtAnyCallFailsWithTheStreamsMessage) {
    for (const auto& source : Sources()) {
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(way.name) + " " + source.name);
            int reads = 0;
            ASSERT_TRUE(Extract(way, source, Fault::None, 0, true, &reads).found);
            ASSERT_GT(reads, 4);
            for (int at = 1; at <= reads; ++at) {
                const Outcome o = Extract(way, source, Fault::RefuseRead, at, true);
                EXPECT_EQ(o.failure, kReadRefused) << "read " << at;
                EXPECT_EQ(o.blocksHeld, 0u) << "read " << at;
            }
        }
    }
}

TEST(StreamFaults, AWriteRefusedOrCutShortAtAnyChunkFails) {
    for (const auto& source : Sources()) {
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(way.name) + " " + source.name);
            int writes = 0;
            ASSERT_TRUE(Extract(way, source, Fault::None, 0, false, nullptr, &writes).found);
            // Into a pipe the document is held until its trailer shows: it goes in one write.
            ASSERT_GT(writes, way.pipe ? 0 : 2);
            for (int at = 1; at <= writes; ++at) {
                const Outcome refused = Extract(way, source, Fault::RefuseWrite, at, false);
                EXPECT_EQ(refused.failure, kWriteRefused) << "write " << at;
                EXPECT_EQ(refused.blocksHeld, 0u);
                const Outcome cut = Extract(way, source, Fault::ShortWrite, at, false);
                EXPECT_EQ(cut.failure, "Stream write error") << "write " << at;
                EXPECT_EQ(cut.blocksHeld, 0u);
            }
        }
    }
}

// Runs `work` with the n-th allocation refused, for n = 1, 2, ... until it gets through; returns
// how many allocations it made.
int RefuseEachAllocation(const std::function<void()>& work) {
    for (unsigned n = 1;; ++n) {
        const std::size_t before = LiveBlocks();
        FailAllocationAfter(n);
        std::string failure;
        try {
            work();
        } catch (const EOutOfMemory& e) {
            failure = e.Message();
        }
        FailAllocationAfter(0);
        EXPECT_EQ(LiveBlocks(), before) << "allocation " << n;
        if (failure.empty()) return static_cast<int>(n) - 1;
        EXPECT_EQ(failure, "Out of memory") << "allocation " << n;
    }
}

TEST(StreamFaults, MemoryRefusedAtAnyAllocationFailsWithOutOfMemory) {
    const Source source = Sources()[1];
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.name);
        // The memory stream that takes the document grows too: its growth is refused as well.
        const int allocations = RefuseEachAllocation([&] {
            TMemoryStream in;
            in.WriteBuffer(source.text.data(), source.text.size());
            in.SetPosition(0);
            EXPECT_EQ(test::CopyOut(in, way.pipe), source.document);
        });
        EXPECT_GT(allocations, 4);
    }
    const int allocations = RefuseEachAllocation([&] {
        TMemoryStream in, out;
        in.WriteBuffer(source.text.data(), source.text.size());
        in.SetPosition(0);
        Base64DecodeStream(in, out);
    });
    EXPECT_GT(allocations, 4);
}

}  // namespace
}  // namespace b64pdf
