// A Fenwick tree over row weights that can grow at the end: prefix sums, point updates and the search
// for the element holding a given offset, each in O(log n); appending costs O(1) amortized.
#pragma once

#include <cstdint>
#include <vector>

namespace fw {

class Fenwick {
public:
    int Size() const { return static_cast<int>(m_tree.size()) - 1; }
    void Clear() { std::vector<std::int32_t>(1, 0).swap(m_tree); }
    void Reserve(int size) { m_tree.reserve(static_cast<std::size_t>(size) + 1); }
    void Trim() {
        if (m_tree.capacity() > m_tree.size() + m_tree.size() / 8 + 4096)
            m_tree.shrink_to_fit();
    }

    void PushBack(std::int32_t weight) {
        // Node i sums the weights in (i - lowbit(i), i]: the new weight and the nodes i - 1, i - 2,
        // i - 4, ... below lowbit(i), which already exist.
        int i = Size() + 1;
        std::int32_t sum = weight;
        for (int step = 1; step < (i & -i); step *= 2)
            sum += m_tree[static_cast<std::size_t>(i - step)];
        m_tree.push_back(sum);
    }
    // Sum of the first `count` weights.
    std::int32_t Prefix(int count) const {
        std::int32_t sum = 0;
        for (int i = count; i > 0; i -= i & -i)
            sum += m_tree[static_cast<std::size_t>(i)];
        return sum;
    }
    void Add(int index, std::int32_t delta) {
        for (int i = index + 1; i <= Size(); i += i & -i)
            m_tree[static_cast<std::size_t>(i)] += delta;
    }
    // The element that holds `offset` (0 ≤ offset < total), and the offset within it.
    int Find(std::int32_t offset, std::int32_t& within) const {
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
    std::vector<std::int32_t> m_tree{0};
};

} // namespace fw
