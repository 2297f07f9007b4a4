// The numbering of a mesh's nodes and the profile of the global matrix it gives: the solver's work grows
// with the profile, and reverse Cuthill-McKee numbering keeps it small.  Header only and the standard
// library only, so that every tool can use it, a build for the browser too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace numbering {

// Elements as lists of node indices 0 .. n-1: two nodes of one element couple in the global matrix.
using Elements = std::vector<std::vector<int>>;

// The profile of the global matrix when node k gets the number position[k] (0-based), as the Cholesky
// solver works on it: the solver takes row i from the first column whose couplings reach row i or a
// row below it, so the envelope of a row is that of the rows below it when theirs begins further left.
// The sum over the rows of the distance from that column to the diagonal.
inline std::int64_t profile(int n, const Elements& elements, const std::vector<int>& position) {
  std::vector<int> first(static_cast<std::size_t>(n));  // by row: its leftmost coupling, the diagonal at least
  std::iota(first.begin(), first.end(), 0);
  for (const auto& element : elements) {
    int low = n;
    for (int k : element) low = std::min(low, position[static_cast<std::size_t>(k)]);
    for (int k : element) {
      int& f = first[static_cast<std::size_t>(position[static_cast<std::size_t>(k)])];
      f = std::min(f, low);
    }
  }
  std::int64_t sum = 0;
  int reach = n;  // the leftmost coupling of the rows from this one down
  for (int row = n - 1; row >= 0; --row) {
    reach = std::min(reach, first[static_cast<std::size_t>(row)]);
    sum += row - std::min(reach, row);
  }
  return sum;
}

// The profile of the global matrix that the programs assemble: the row and column of a prescribed node
// are those of the identity, so its couplings do not count.
inline std::int64_t assembled_profile(int n, const Elements& elements, const std::vector<bool>& prescribed,
                                      const std::vector<int>& position) {
  Elements free;
  for (const auto& element : elements) {
    free.emplace_back();
    for (int k : element) {
      if (!prescribed[static_cast<std::size_t>(k)]) free.back().push_back(k);
    }
  }
  return profile(n, free, position);
}

// The numbering 0 .. n-1 in which the nodes stand (the identity: node k has number k).
inline std::vector<int> as_given(int n) {
  std::vector<int> position(static_cast<std::size_t>(n));
  std::iota(position.begin(), position.end(), 0);
  return position;
}

// position[k], the number (0-based) of node k in the reverse Cuthill-McKee order of the coupling graph:
// each connected part is numbered by a breadth-first search from a node far from the others (the end of
// the longest of repeated searches from a node of least degree), each node's neighbours in increasing
// degree, and the whole order is reversed.  Ties go to the lower node index, so the order is the same on
// every platform.
inline std::vector<int> reverse_cuthill_mckee(int n, const Elements& elements) {
  const auto size = static_cast<std::size_t>(n);
  std::vector<std::vector<int>> next(size);
  for (const auto& element : elements) {
    for (int a : element) {
      for (int b : element) {
        if (a != b) next[static_cast<std::size_t>(a)].push_back(b);
      }
    }
  }
  for (auto& list : next) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  auto degree = [&](int k) { return next[static_cast<std::size_t>(k)].size(); };
  for (auto& list : next) {
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return degree(a) < degree(b); });
  }

  // The breadth-first order from start over the nodes not yet numbered, and the number of its levels.
  std::vector<int> level(size, -1);
  std::vector<int> reached;  // the nodes whose level the last search set
  auto search = [&](int start, const std::vector<bool>& numbered, std::vector<int>& order) {
    for (int k : reached) level[static_cast<std::size_t>(k)] = -1;
    order.assign(1, start);
    level[static_cast<std::size_t>(start)] = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int k = order[i];
      for (int m : next[static_cast<std::size_t>(k)]) {
        if (numbered[static_cast<std::size_t>(m)] || level[static_cast<std::size_t>(m)] >= 0) continue;
        level[static_cast<std::size_t>(m)] = level[static_cast<std::size_t>(k)] + 1;
        order.push_back(m);
      }
    }
    reached = order;
    return level[static_cast<std::size_t>(order.back())] + 1;
  };

  std::vector<bool> numbered(size, false);
  std::vector<int> order;  // Cuthill-McKee order
  std::vector<int> part;
  for (int seed = 0; seed < n; ++seed) {
    if (numbered[static_cast<std::size_t>(seed)]) continue;
    // The part's node of least degree, then the far end of its searches while they get deeper.
    search(seed, numbered, part);
    int start = *std::min_element(part.begin(), part.end(), [&](int a, int b) {
      return degree(a) != degree(b) ? degree(a) < degree(b) : a < b;
    });
    int depth = search(start, numbered, part);
    while (true) {
      int far = -1;
      for (int k : part) {
        if (level[static_cast<std::size_t>(k)] != depth - 1) continue;
        if (far < 0 || degree(k) < degree(far) || (degree(k) == degree(far) && k < far)) far = k;
      }
      std::vector<int> from_far;
      const int far_depth = search(far, numbered, from_far);
      if (far_depth <= depth) {
        search(start, numbered, part);
        break;
      }
      start = far;
      depth = far_depth;
      part = std::move(from_far);
    }
    for (int k : part) {
      numbered[static_cast<std::size_t>(k)] = true;
      order.push_back(k);
    }
  }
  std::vector<int> position(size);
  for (std::size_t i = 0; i < order.size(); ++i) {
    position[static_cast<std::size_t>(order[i])] = static_cast<int>(size - 1 - i);
  }
  return position;
}

}  // namespace numbering
