// Home of the test doubles shared by the test programs; each double lives in a file of its own
// here.
