// A Fenwick tree over row weights that can grow at the end: prefix sums, point updates and the search
// for the element holding a given offset, each in O(log n).
#pragma once

#include <cstdint>
#include <vector>

namespace fw {

class Fenwick {
public:
    int Size() const { return static_cast<int>(m_tree.size()) - 1; }
    void Clear() { m_tree.assign(1, 0); }

    void PushBack(std::int64_t weight) {
        int i = Size() + 1;
        m_tree.push_back(weight + Prefix(i - 1) - Prefix(i - (i & -i)));
    }
    // Sum of the first `count` weights.
    std::int64_t Prefix(int count) const {
        std::int64_t sum = 0;
        for (int i = count; i > 0; i -= i & -i)
            sum += m_tree[static_cast<std::size_t>(i)];
        return sum;
    }
    void Add(int index, std::int64_t delta) {
        for (int i = index + 1; i <= Size(); i += i & -i)
            m_tree[static_cast<std::size_t>(i)] += delta;
    }
    // The element that holds `offset` (0 ≤ offset < total), and the offset within it.
    int Find(std::int64_t offset, std::int64_t& within) const {
        int pos = 0;
        int step = 1;
        while (step * 2 <= Size())
            step *= 2;
        for (; step > 0; step /= 2) {
            int next = pos + step;
            if (next <= Size() && m_tree[static_cast<std::size_t>(next)] <= offset) {
                pos = next;
                offset -= m_tree[static_cast<std::size_t>(next)];
            }
        }
        within = offset;
        return pos;
    }

private:
    std::vector<std::int64_t> m_tree{0};
};

} // namespace fw
