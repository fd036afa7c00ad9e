// Inputs kept for the libFuzzer targets of this folder (seeds, and inputs that once crashed a
// target), replayed through the targets' own entry functions (compiled into this program with
// DRAVIK_FUZZ_REPLAY).
#include "support/fuzz_replay.h"

int FuzzSoapAnswerInput(const QByteArray& data);
int FuzzWebAnswerInput(const QByteArray& data);

TEST(FuzzReplay, SoapAnswers)
{
    ReplayFuzzInputs(QStringLiteral(DRAVIK_FUZZ_DATA "/soap_answer"), FuzzSoapAnswerInput);
}

TEST(FuzzReplay, WebAnswers)
{
    ReplayFuzzInputs(QStringLiteral(DRAVIK_FUZZ_DATA "/web_answer"), FuzzWebAnswerInput);
}
