// Where in the source the groups of one grouping of a stretch begin, for the offsets that a
// listing shows: walks the same text that the grouping decodes, character by character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace b64pdf {

class GroupPlaces {
  public:
    explicit GroupPlaces(unsigned skip = 0) : skip_(skip) {}

    // The stretch's next text, whose first byte stands at source offset `raw`.
    void Walk(const std::uint8_t* text, std::size_t n, std::int64_t raw);
    // The stretch has ended: its short last group, if any, counts as one.
    void Finish();

    // Asks for the source offset of the group that yields decoded byte `offset`; the answer is
    // written to `*answer` as soon as the walk has passed that group. Asked in increasing order.
    void Ask(std::uint64_t offset, std::int64_t* answer);

  private:
    struct Group {
        std::uint64_t first;  // its first decoded byte
        std::uint64_t count;  // the bytes it yields
        std::int64_t raw;     // its first character's source offset
    };
    struct Question {
        std::uint64_t offset;
        std::int64_t* answer;
    };

    void Complete(std::uint64_t yield);

    unsigned skip_;
    unsigned inGroup_ = 0;  // characters of the current group so far
    std::uint64_t yield_ = 1;
    std::int64_t groupRaw_ = 0;
    std::uint64_t decoded_ = 0;  // bytes yielded by the groups before the current one
    // The last groups completed: a question may come in after the walk has passed its group,
    // when the bytes of a header end in a later piece of text than they begin.
    std::array<Group, 8> recent_{};
    std::size_t recentCount_ = 0;
    std::deque<Question> open_;
};

}  // namespace b64pdf
