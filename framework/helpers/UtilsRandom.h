#pragma once
// Shuffled copies of lists. Every shuffle here is the same pass: each index in turn is swapped with
// an index drawn from the whole list by the engine's generator (not Fisher-Yates; callers that seed
// the generator rely on its exact order).
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

struct UtilsRandom {
    // One shuffle pass over `list`, in place.
    template <class T>
    static void shufflePass(std::vector<T>& list) {
        const int n = static_cast<int>(list.size());
        for (int index = 0; index < n; ++index) {
            int j = engine::Random::range(0, n);
            using std::swap;
            swap(list[static_cast<std::size_t>(j)], list[static_cast<std::size_t>(index)]);
        }
    }

    // `loop` copies of the list one after another, each shuffled on its own; empty when loop < 1.
    template <class T>
    static std::vector<T> randomList(const std::vector<T>& list, int loop = 1) {
        std::vector<T> out;
        if (loop < 1) return out;
        out.reserve(list.size() * static_cast<std::size_t>(loop));
        for (int i = 0; i < loop; ++i) {
            std::vector<T> copy = list;
            shufflePass(copy);
            out.insert(out.end(), copy.begin(), copy.end());
        }
        return out;
    }

    // A list copy of the array with the pass applied `loop` times (loop <= 0: an unshuffled copy).
    template <class T, std::size_t N>
    static std::vector<T> randomArray(const std::array<T, N>& array, int loop = 1) {
        return randomArray(std::vector<T>(array.begin(), array.end()), loop);
    }
    template <class T>
    static std::vector<T> randomArray(std::vector<T> array, int loop = 1) {
        for (int i = 0; i < loop; ++i) shufflePass(array);
        return array;
    }

    // 0 to count - 1, shuffled by six passes.
    static std::vector<int> RandomIndexArray(int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(i);
        for (int i = 0; i < 6; ++i) shufflePass(out);
        return out;
    }

    template <class T>
    static std::vector<T> copyList(const std::vector<T>& list) {
        return list;
    }

    // A sorted copy; `less` returns true when a goes before b. Equal entries in no fixed order.
    template <class T>
    static std::vector<T> sortList(const std::vector<T>& list, const std::function<bool(const T&, const T&)>& less) {
        std::vector<T> out = list;
        if (less) std::sort(out.begin(), out.end(), less);
        return out;
    }
};
