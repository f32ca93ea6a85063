// The program reservations_kvt: the reservations script on the runtime, at the size given (default 1).
#include <string>

#include "bench/workload/reservations.h"
#include "bench/workload/size_argument.h"

int main(int argc, char** argv)
{
    const int k = workload::size_argument(argc, argv);
    if (k <= 0) {
        return 2;
    }
    const std::string out = run_reservations(k);
    return workload::print(out);
}
