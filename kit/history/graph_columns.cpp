/*
 * Keeps a set of column numbers as bits, in one 64-bit word while all are below 64 and in an
 * eight-way tree of reference-counted nodes once a larger one arrives. Reads go through word(),
 * which gives zero for an absent part; writes go through ownWord(), which grows the tree and
 * unshares the path from root to leaf. Copying a set only adds a reference to its root. Removal
 * never shrinks the tree, so equal sets may differ in height, and equality and hashing go by words
 * rather than nodes.
 */
#include "kit/history/graph_columns.h"

#include <QHashFunctions>

#include <atomic>
#include <bit>
#include <cstring>

namespace corvask {

// A leaf holds the bits of 512 columns; a branch one level up holds eight leaves, and so on. Nodes
// are shared between sets and copied only when a set that shares one changes it.
struct GraphColumns::Node {
    static constexpr int fanOut = 8;

    std::atomic<int> references{1};
    const bool leaf;
    union {
        quint64 bits[fanOut];
        Node* children[fanOut];
    };

    explicit Node(bool leaf) : leaf(leaf) {
        if (leaf)
            std::memset(bits, 0, sizeof bits);
        else
            std::fill(std::begin(children), std::end(children), nullptr);
    }

    static Node* copy(const Node* node) {
        Node* copied = new Node(node->leaf);
        if (node->leaf) {
            std::memcpy(copied->bits, node->bits, sizeof bits);
        } else {
            // Only this one node is duplicated; its children are now held by both branches, so
            // each gains a reference.
            for (int index = 0; index < fanOut; ++index)
                if ((copied->children[index] = node->children[index]))
                    copied->children[index]->references.fetch_add(1, std::memory_order_relaxed);
        }
        return copied;
    }

    // Only the last holder deletes the node, and it then gives up one reference on each child, so
    // subtrees that other sets hold survive.
    static void release(Node* node) {
        if (!node || node->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        if (!node->leaf)
            for (Node* child : node->children)
                release(child);
        delete node;
    }

    // The node in `slot`, copied first when another set shares it.
    static Node* own(Node*& slot) {
        // This works only from the root downwards: copying a parent raises its children's counts,
        // which is how the next call down learns that they are shared.
        if (slot->references.load(std::memory_order_acquire) != 1) {
            Node* copied = copy(slot);
            release(slot);
            slot = copied;
        }
        return slot;
    }
};

namespace {

constexpr int leafShift = 9; // a leaf spans 512 columns

// The child of a branch at `level` (1 just above the leaves) that holds `column`.
int childIndex(qint64 column, int level) {
    // Each level takes three bits. Column 5000 is in child 1 at level 2 (5000 >> 12) and child 1
    // at level 1 (5000 >> 9 is 9, and 9 & 7 is 1).
    return int((column >> (leafShift + 3 * (level - 1))) & 7);
}

} // namespace

GraphColumns::GraphColumns(const QList<int>& columns) {
    for (const int column : columns)
        insert(column);
}

GraphColumns::GraphColumns(std::initializer_list<int> columns) {
    for (const int column : columns)
        insert(column);
}

GraphColumns::GraphColumns(const GraphColumns& other)
    : root(other.root), low(other.low), levels(other.levels), count(other.count) {
    if (root) root->references.fetch_add(1, std::memory_order_relaxed);
}

GraphColumns::GraphColumns(GraphColumns&& other) noexcept
    : root(std::exchange(other.root, nullptr)), low(std::exchange(other.low, 0)),
      levels(std::exchange(other.levels, 0)), count(std::exchange(other.count, 0)) {}

GraphColumns& GraphColumns::operator=(const GraphColumns& other) {
    if (this != &other) *this = GraphColumns(other);
    return *this;
}

// Swapping hands the old nodes to `other`, whose destructor releases them.
GraphColumns& GraphColumns::operator=(GraphColumns&& other) noexcept {
    std::swap(root, other.root);
    std::swap(low, other.low);
    std::swap(levels, other.levels);
    std::swap(count, other.count);
    return *this;
}

GraphColumns::~GraphColumns() {
    Node::release(root);
}

int GraphColumns::words() const {
    return root ? Node::fanOut << (3 * levels) : 1;
}

quint64 GraphColumns::word(int index) const {
    if (!root) return index == 0 ? low : 0;
    if (index < 0 || index >= words()) return 0;
    // In 64 bits, because a tall tree spans more columns than an int can number.
    const qint64 column = qint64(index) * 64;
    const Node* node = root;
    for (int level = levels; level > 0; --level)
        if (!(node = node->children[childIndex(column, level)])) return 0;
    return node->bits[index % Node::fanOut];
}

quint64& GraphColumns::ownWord(int column) {
    if (!root) {
        if (column < 64) return low;
        root = new Node(true);
        root->bits[0] = std::exchange(low, 0);
    }
    // A lone leaf covers 512 columns, one branch level 4096, two 32768, so column 5000 needs two
    // levels. The old root holds the lowest columns and so becomes child 0, its reference passing
    // to the new branch.
    while (qint64(column) >= qint64(words()) * 64) {
        Node* branch = new Node(false);
        branch->children[0] = root;
        root = branch;
        ++levels;
    }
    Node** slot = &root;
    for (int level = levels; level > 0; --level) {
        Node*& child = Node::own(*slot)->children[childIndex(column, level)];
        if (!child) child = new Node(level == 1);
        slot = &child;
    }
    return Node::own(*slot)->bits[(column / 64) % Node::fanOut];
}

bool GraphColumns::contains(int column) const {
    return column >= 0 && (word(column / 64) >> (column % 64)) & 1;
}

int GraphColumns::next(int column) const {
    column = std::max(column, 0);
    const int total = words();
    for (int index = column / 64; index < total; ++index) {
        quint64 bits = word(index);
        // In the first word, columns before the start are masked off: from 70, the shift by 6
        // clears 64 to 69.
        if (index == column / 64) bits &= ~quint64(0) << (column % 64);
        if (bits) return index * 64 + std::countr_zero(bits);
    }
    return -1;
}

QList<int> GraphColumns::toList() const {
    QList<int> list;
    list.reserve(count);
    for (const int column : *this)
        list.append(column);
    return list;
}

void GraphColumns::insert(int column) {
    // Checking first keeps `count` exact and avoids copying shared nodes when nothing would
    // change.
    if (column < 0 || contains(column)) return;
    ownWord(column) |= quint64(1) << (column % 64);
    ++count;
}

void GraphColumns::remove(int column) {
    if (!contains(column)) return;
    ownWord(column) &= ~(quint64(1) << (column % 64));
    --count;
}

bool operator==(const GraphColumns& a, const GraphColumns& b) {
    if (a.count != b.count) return false;
    if (a.root == b.root && a.low == b.low) return true;
    const int total = std::max(a.words(), b.words());
    for (int index = 0; index < total; ++index)
        if (a.word(index) != b.word(index)) return false;
    return true;
}

size_t qHash(const GraphColumns& columns, size_t seed) {
    // Over the contents, as equality is: sets of one contents built differently hash alike.
    const int total = columns.words();
    // Empty words are skipped so that a taller tree adds nothing to the hash.
    for (int index = 0; index < total; ++index)
        if (const quint64 bits = columns.word(index)) seed = qHashMulti(seed, index, bits);
    return seed;
}

} // namespace corvask
