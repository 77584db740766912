// zandor-scorecode — the submission code from the command line, for tests, load measurements and
// looking into a submission the server refused.
//
//   zandor-scorecode encode < plain.txt    prints the "submit" value for the plain text (several
//                                          plain texts separated by zero bytes: one value a line)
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
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        for (size_t start = 0; start < input.size() || start == 0;) {
            size_t end = input.find('\0', start);
            if (end == std::string::npos)
                end = input.size();
            printf("%s\n", SCORE_EncodeQuery(std::string_view(input).substr(start, end - start)).c_str());
            start = end + 1;
        }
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
