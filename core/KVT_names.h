// Namespace KVT_ops of the runtime's plain-named additions, and the empty base through which calls find them.
#ifndef KVT_NAMES_H
#define KVT_NAMES_H

// The runtime's own additions with plain names (card, reverse, conc, exists,
// exists1, filter, image, subseq, update, choose, dunion, dinter, power, dom,
// rng, override, restrict_to, restrict_by, restrict_rng_to, restrict_rng_by,
// munion, inverse, comp) live in KVT_ops, so a module's global variable or
// template of the same name does not collide with them. Lists, sets, maps,
// records and texts derive from KVT_ops::home<Self>, which makes KVT_ops one
// of their associated namespaces: an unqualified call
// `card(s)` finds the runtime's through the argument's type, from any
// namespace, and for any type derived from one of them.
namespace KVT_ops {

// An empty base with no members: it adds nothing to the size or layout of the
// type deriving from it. It is a template on that type so that a record whose
// first field is a list (each with a base of its own type) still lays the
// base at no cost.
template <class Self>
struct home {
};

} // namespace KVT_ops

#endif
