#pragma once

namespace zelt {

// One visitor of a std::variant from one lambda per alternative: std::visit with it
// does not compile while an alternative has no lambda that takes it.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace zelt
