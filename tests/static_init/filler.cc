// A unit whose dynamic initialiser fills the other unit's values; in one of the two link orders it runs
// first. The program fails, and leaks under LeakSanitizer, if a later initialiser overwrote them.
#include <iostream>

#include "shelf.h"

namespace {

const bool filled = [] {
    shelf = KVTList<int>(7, KVTList<int>(8, KVTList<int>()));
    marks.insert(3);
    marks.insert(4);
    bare_list.first = new KVTListNode<int>(9);
    bare_set.insert(new KVTSetNode<int>(5));
    prices.put(1, 10);
    return true;
}();

} // namespace

int main()
{
    const std::string got = KVT_to_string(shelf) + " " + KVT_to_string(static_cast<KVTSet<int>&>(bare_set))
        + " " + KVT_to_string(marks) + " " + std::to_string(!bare_list) + " " + KVT_to_string(prices);
    std::cout << got << "\n";
    return filled && got == "<.7,8.> {5} {4,3} 1 [1+>10]" ? 0 : 1;
}
