// Faults injected through the stream layer: a read refused at any call, a write refused or cut
// short at any chunk, memory refused at any allocation. Each gives its own failure, and every
// block is released.
#include <gtest/gtest.h>

#include <functional>

#include "EncdDecd/EncdDecd.h"
#include "extract/copy.h"
#include "extract/extract.h"
#include "platform/errors.h"
#include "support/allocations.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ScriptedStream;
using test::StreamFault;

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
    // Read by two threads at places of their own, as a file on a disk is (where the machine has
    // two cores): the chunks read, decoded and fed on either thread.
    bool parallel = false;
};

std::vector<Source> Sources() {
    const Bytes document = test::MakeDocument(3 << 20, 61);
    const std::string text = test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
    return {
        {"aligned", text, document},
        // Two Base64 characters ahead shift every group: the other groupings are tried.
        {"shifted", "ab " + text, document},
        {"aligned, read in parallel", text, document, true},
    };
}

// What one extraction with one armed fault did.
struct Outcome {
    std::string failure;  // "" when it ran to its end
    bool found = false;
    std::size_t blocksHeld = 0;  // blocks still held once every stream is gone
};

// One extraction, the fault armed at byte `at` of the source or of the output; `calls` takes the
// calls of Read made on the source, or of Write on the output.
Outcome Extract(const Way& way, const Source& source, StreamFault fault, std::uint64_t at,
                std::size_t spared, bool faultySource,
                std::vector<ScriptedStream::Call>* calls = nullptr) {
    Outcome o;
    const std::size_t before = test::LiveBlocks();
    {
        ScriptedStream in(source.text, {.parallel = source.parallel}),
            out(way.pipe ? test::kPipe : test::StreamScript{});
        (faultySource ? in : out).Arm(fault, at, spared);
        try {
            o.found = CopyDocument(in, out);
            EXPECT_EQ(out.Content(), source.document) << way.name << " " << source.name;
        } catch (const Exception& e) {
            o.failure = e.Message();
        }
        // Whatever failed, the source was only read.
        EXPECT_TRUE(in.Writes().empty());
        EXPECT_EQ(in.Content(), test::ToBytes(source.text));
        if (calls) *calls = faultySource ? in.Reads() : out.Writes();
    }
    o.blocksHeld = test::LiveBlocks() - before;
    return o;
}

// How many of the calls before the k-th reached byte `at`: those the fault spares so that it
// strikes the k-th.
std::size_t ReachedBefore(const std::vector<ScriptedStream::Call>& calls, std::size_t k,
                          std::uint64_t at) {
    std::size_t reached = 0;
    for (std::size_t i = 0; i < k; ++i)
        reached += calls[i].position <= at && at - calls[i].position < calls[i].count;
    return reached;
}

TEST(StreamFaults, AReadRefusedAtAnyCallFailsWithTheStreamsMessage) {
    for (const auto& source : Sources()) {
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(way.name) + " " + source.name);
            std::vector<ScriptedStream::Call> reads, made;
            ASSERT_TRUE(Extract(way, source, StreamFault::None, 0, 0, true, &reads).found);
            ASSERT_GT(reads.size(), 4u);
            std::size_t failed = 0;
            for (std::size_t k = 0; k < reads.size(); ++k) {
                const std::uint64_t at = reads[k].position;
                const std::size_t spared = ReachedBefore(reads, k, at);
                const Outcome o =
                    Extract(way, source, StreamFault::RefuseRead, at, spared, true, &made);
                EXPECT_EQ(o.blocksHeld, 0u) << "read " << k;
                // Read in parallel, a chunk may be read twice (the caller reads a chunk itself
                // where the helper is late with it) or not at all (past the end, or ahead of
                // where the run stops), so the run may meet the fault or not: where it does not,
                // the run succeeds with the whole document (Extract checks it); else it fails.
                if (source.parallel) {
                    const bool struck = ReachedBefore(made, made.size(), at) > spared;
                    if (!struck) {
                        EXPECT_EQ(o.failure, "") << "read " << k;
                    }
                    EXPECT_TRUE(o.failure.empty() || o.failure == test::kReadRefused)
                        << "read " << k << ": " << o.failure;
                    failed += !o.failure.empty();
                    continue;
                }
                // The fault struck the k-th read and no other.
                EXPECT_EQ(made.size(), k + 1) << "read " << k;
                EXPECT_EQ(o.failure, test::kReadRefused) << "read " << k;
            }
            if (source.parallel) {
                EXPECT_GT(failed, 0u);
            }
        }
    }
}

TEST(StreamFaults, AWriteRefusedOrCutShortAtAnyChunkFails) {
    for (const auto& source : Sources()) {
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(way.name) + " " + source.name);
            std::vector<ScriptedStream::Call> writes, made;
            ASSERT_TRUE(Extract(way, source, StreamFault::None, 0, 0, false, &writes).found);
            // Into a pipe the document is held until its trailer shows: it goes in one write.
            ASSERT_GT(writes.size(), way.pipe ? 0u : 2u);
            for (std::size_t k = 0; k < writes.size(); ++k) {
                const auto [position, count] = writes[k];
                const Outcome refused = Extract(way, source, StreamFault::RefuseWrite, position,
                                                ReachedBefore(writes, k, position), false, &made);
                EXPECT_EQ(made.size(), k + 1) << "write " << k;
                EXPECT_EQ(refused.failure, test::kWriteRefused) << "write " << k;
                EXPECT_EQ(refused.blocksHeld, 0u);
                // Half of the write stored.
                const std::uint64_t half = position + count / 2;
                const Outcome cut = Extract(way, source, StreamFault::ShortWrite, half,
                                            ReachedBefore(writes, k, half), false, &made);
                EXPECT_EQ(made.size(), k + 1) << "write " << k;
                EXPECT_EQ(cut.failure, "Stream write error") << "write " << k;
                EXPECT_EQ(cut.blocksHeld, 0u);
            }
        }
    }
}

// Runs `work` with the n-th allocation refused, for n = 1, 2, ... until it gets through; returns
// how many allocations it made.
int RefuseEachAllocation(const std::function<void()>& work) {
    for (unsigned n = 1;; ++n) {
        const std::size_t before = test::LiveBlocks();
        test::FailAllocationAfter(n);
        std::string failure;
        try {
            work();
        } catch (const EOutOfMemory& e) {
            failure = e.Message();
        }
        test::FailAllocationAfter(0);
        EXPECT_EQ(test::LiveBlocks(), before) << "allocation " << n;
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
            test::TMemoryStream in;
            in.WriteBuffer(source.text.data(), source.text.size());
            in.SetPosition(0);
            EXPECT_EQ(test::CopyOut(in, way.pipe), source.document);
        });
        EXPECT_GT(allocations, 4);
    }
    const int allocations = RefuseEachAllocation([&] {
        test::TMemoryStream in, out;
        in.WriteBuffer(source.text.data(), source.text.size());
        in.SetPosition(0);
        Base64DecodeStream(in, out);
    });
    EXPECT_GT(allocations, 4);
}

}  // namespace
}  // namespace b64pdf
