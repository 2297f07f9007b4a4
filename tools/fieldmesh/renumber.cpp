/*
 * Links the nodes that share an element in a graph, lets Boost order it, and inverts that order
 * into a table from old node number to new.
 */
#include "renumber.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/cuthill_mckee_ordering.hpp>

#include <algorithm>

namespace fieldmesh {

std::vector<int> reverse_cuthill_mckee(int n, const Connectivity& elements) {
  using Graph = boost::adjacency_list<boost::setS, boost::vecS, boost::undirectedS,
                                      boost::property<boost::vertex_color_t, boost::default_color_type,
                                                      boost::property<boost::vertex_degree_t, int>>>;
  Graph graph(static_cast<std::size_t>(n));
  for (const auto& element : elements) {
    for (std::size_t i = 0; i < element.size(); ++i) {
      for (std::size_t j = i + 1; j < element.size(); ++j) {
        // The edge set keeps a pair shared by two elements as one edge, so degrees count distinct
        // neighbours.
        if (element[i] != element[j]) boost::add_edge(element[i], element[j], graph);
      }
    }
  }
  std::vector<Graph::vertex_descriptor> order(static_cast<std::size_t>(n));
  // Filling from the back reverses the order: visits 0, 2, 1 are stored as 1, 2, 0, giving node 0
  // position 2.
  boost::cuthill_mckee_ordering(graph, order.rbegin(), boost::get(boost::vertex_color, graph),
                                boost::make_degree_map(graph));
  std::vector<int> position(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int>(i);
  return position;
}

}  // namespace fieldmesh
