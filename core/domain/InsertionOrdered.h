/*
 * Both containers keep their entries in a single vector and admit each element or key once. The
 * constructors feed every entry through insert or put, where a linear scan enforces that rule, and
 * there is no non-const iteration that could break it from outside. Equality and hashing both lean
 * on it: equality needs only a size check and a one-way lookup, and the hash adds up per-entry
 * values so that order drops out. The std::hash specialisations at the end forward to those hash
 * methods.
 */
#pragma once
// Small containers that iterate in insertion order but compare (and hash) as
// a set or a map: two values with the same elements in another order are equal.
// Linear lookups: the game's sets and maps hold a few dozen entries at most.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/util/Hash.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

template <class T>
class InsertionOrderedSet {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    InsertionOrderedSet() = default;
    InsertionOrderedSet(std::initializer_list<T> items) {
        // Goes through insert, so duplicates collapse onto their first position: {a, b, a} is
        // stored as a, b.
        for (const auto& i : items) insert(i);
    }
    template <class It>
    InsertionOrderedSet(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }

    // Adds at the end; false when already present (position unchanged).
    bool insert(T value) {
        if (contains(value)) return false;
        items_.push_back(std::move(value));
        return true;
    }
    bool erase(const T& value) {
        auto it = std::find(items_.begin(), items_.end(), value);
        if (it == items_.end()) return false;
        // The later elements move up by one, which keeps their relative order but invalidates
        // iterators from this position on.
        items_.erase(it);
        return true;
    }
    bool contains(const T& value) const {
        return std::find(items_.begin(), items_.end(), value) != items_.end();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<T>& items() const { return items_; }

    friend bool operator==(const InsertionOrderedSet& a, const InsertionOrderedSet& b) {
        // With equal sizes and no duplicates on either side, finding each element of a in b
        // already proves the sets equal; a second pass from b to a would add nothing.
        if (a.size() != b.size()) return false;
        for (const auto& x : a.items_)
            if (!b.contains(x)) return false;
        return true;
    }

    std::size_t hash() const {
        // Addition is commutative, so {a, b} and {b, a} give the same sum, as their equality
        // demands. Unsigned overflow just wraps. A chained mix over the elements would depend on
        // their order.
        std::size_t h = items_.size();
        for (const auto& x : items_) h += hashing::mix(0x51ed27, hashing::of(x));
        return h;
    }
    std::string toString() const { return textform::joinedList(items_); }

private:
    std::vector<T> items_;
};

template <class K, class V>
class InsertionOrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    InsertionOrderedMap() = default;
    InsertionOrderedMap(std::initializer_list<value_type> entries) {
        // A repeated key keeps its first position but takes its last value, because put
        // overwrites.
        for (const auto& e : entries) put(e.first, e.second);
    }

    // Replaces the value in place when the key exists, else appends.
    void put(K key, V value) {
        // Overwriting leaves the key where it was: putting DE=1, EN=2, DE=3 iterates as DE=3,
        // EN=2.
        if (V* v = find(key)) {
            *v = std::move(value);
            return;
        }
        entries_.emplace_back(std::move(key), std::move(value));
    }
    // The pointer leads into the vector, so a later put that appends may leave it dangling. Null
    // means the key is absent.
    V* find(const K& key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* find(const K& key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool contains(const K& key) const { return find(key) != nullptr; }
    V getOr(const K& key, V fallback) const {
        const V* v = find(key);
        return v ? *v : std::move(fallback);
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // Requires a non-empty map.
    const value_type& front() const { return entries_.front(); }
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(entries_.size());
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

    friend bool operator==(const InsertionOrderedMap& a, const InsertionOrderedMap& b) {
        if (a.size() != b.size()) return false;
        for (const auto& e : a.entries_) {
            const V* v = b.find(e.first);
            if (!v || !(*v == e.second)) return false;
        }
        return true;
    }

    std::size_t hash() const {
        // Key and value are mixed together before the sum, which ties each value to its key while
        // the order of entries still has no effect.
        std::size_t h = entries_.size();
        for (const auto& e : entries_)
            h += hashing::mix(hashing::of(e.first), hashing::of(e.second));
        return h;
    }
    std::string toString() const {
        std::string s = "{";
        bool first = true;
        for (const auto& e : entries_) {
            if (!first) s += ", ";
            first = false;
            s += textform::of(e.first) + "=" + textform::of(e.second);
        }
        return s + "}";
    }

private:
    std::vector<value_type> entries_;
};

}  // namespace palomir::trainer::domain

template <class T>
struct std::hash<palomir::trainer::domain::InsertionOrderedSet<T>> {
    std::size_t operator()(const palomir::trainer::domain::InsertionOrderedSet<T>& s) const {
        return s.hash();
    }
};

template <class K, class V>
struct std::hash<palomir::trainer::domain::InsertionOrderedMap<K, V>> {
    std::size_t operator()(const palomir::trainer::domain::InsertionOrderedMap<K, V>& m) const {
        return m.hash();
    }
};
