// Allocation-failure injection inside the MySQL client library: the n-th
// allocation (malloc, calloc, realloc or strdup) that the client library
// makes on this thread returns null, as it would when memory runs out. The
// library then reports a client-side error (CR_OUT_OF_MEMORY and kin),
// often with part of the server's answer left unread on the connection.
// Other threads, a disarmed thread and every other library allocate as
// usual. The program that uses it links client_alloc_failure.cpp.
#ifndef MIRELUND_TEST_CLIENT_ALLOC_FAILURE_H
#define MIRELUND_TEST_CLIENT_ALLOC_FAILURE_H

namespace mirelund_test {

// False when the client library's allocation imports could not be found
// (a client library linked statically, say): nothing would fail then.
bool ClientAllocationsCanFail();
// The client library's allocation of index nIndex (0 is the next one) on
// this thread fails.
void FailClientAllocation(long nIndex);
// Stops the injection; true when an allocation was made to fail.
bool DisarmClientAllocationFailure();

}  // namespace mirelund_test

#endif
