// Inputs that once crashed the libFuzzer targets of this folder, replayed through the targets' own
// entry functions (compiled into this program with DRAVIK_FUZZ_REPLAY).
#include "support/fuzz_replay.h"

int FuzzFilterInput(const QByteArray& data);

TEST(FuzzReplay, FilterExpressions)
{
    ReplayFuzzInputs(QStringLiteral(DRAVIK_FUZZ_DATA "/filter"), FuzzFilterInput);
}
