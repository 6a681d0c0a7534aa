/*
 * Finds a request for the PDF anywhere among the arguments, with its value attached or separate.
 */
#include "printer/pdf_command.h"

namespace {

constexpr const char* pdf_option = "--pdf";

}  // namespace

bool is_pdf_command(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == pdf_option || a.rfind(std::string(pdf_option) + "=", 0) == 0) return true;
    return false;
}
