// zandor-scorecode — the submission code from the command line, for tests, load measurements and
// looking into a submission the server refused.
//
//   zandor-scorecode encode < plain.txt    prints the "submit" value for the plain text
//   zandor-scorecode decode VALUE          prints the plain text, or why the server refuses it
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "core/scorecode.h"

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "encode" && argc == 2) {
        std::string plain((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        printf("%s\n", SCORE_EncodeQuery(plain).c_str());
        return 0;
    }
    if (mode == "decode" && argc == 3) {
        std::string plain;
        ScoreError error = SCORE_DecodeQuery(argv[2], &plain);
        ScoreSubmission sub;
        if (error == ScoreError::None)
            error = SCORE_ParsePlain(plain, &sub);
        if (!plain.empty())
            fwrite(plain.data(), 1, plain.size(), stdout);
        if (error != ScoreError::None) {
            fprintf(stderr, "zandor-scorecode: %s\n", SCORE_ErrorText(error));
            return 1;
        }
        return 0;
    }
    fputs("usage: zandor-scorecode encode < plain.txt\n       zandor-scorecode decode VALUE\n", stderr);
    return 2;
}
