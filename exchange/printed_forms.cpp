/*
 * Matches export form names exactly and paper names in any letter case, keeping no state.
 */
#include "exchange/printed_forms.h"

#include <string>

bool printed_form_named(std::string_view name, printed_form& form) {
    if (name == "pdf") {
        form = printed_form::pdf;
        return true;
    }
    if (name == "html") {
        form = printed_form::web_page;
        return true;
    }
    // form keeps the caller's value here; "PDF" also ends here.
    return false;
}

bool known_paper(std::string_view name) {
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // An empty name gives false, though a request's paper may be empty.
    return lower == "a4" || lower == "letter";
}
