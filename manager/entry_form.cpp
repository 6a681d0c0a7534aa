// The employee entry forms: DIRECTORY ENTRY, and Additional Information on
// request. The forms write straight into the fields of current_record; each
// field's buffer is its slot in the record (input width + 1 bytes fit in
// every slot), so a field the user never reaches keeps its bytes.
#include <cstring>

#include "manager/state.h"

namespace {

// Leading and trailing blanks and underscores off a field, in place. A slot
// without a NUL inside its width (only a damaged record has one) is left
// as it is rather than read past its end.
template <std::size_t N>
void trim_field(char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr) return;
    wn_trim(field, WN_TRIM_BOTH);
}

template <std::size_t N>
std::size_t field_length(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N;
}

constexpr std::size_t max_name_pair = 25;

// The Additional Information form over the employment and personal fields.
// Returns the form's result.
int run_additional_information() {
    employee_record& rec = mgr.current_record;
    const manager_attributes& a = mgr.attrs;

    wn_window* w = must_create(WN_STYLE_SHADOW, 5, 20, 50, 16, a.window_attr, a.border_attr);
    wn_title(w, " Additional Information ");
    wn_putsa(w, 1, 5, "Employment Information", a.section_attr);
    wn_putsa(w, 6, 5, "Personal Information", a.section_attr);

    // The numbers the patterned fields give; only the text in the record
    // counts.
    int hired[3] = {}, terminated[3] = {}, ssn[3] = {}, phone[3] = {};

    wn_form* form = wn_frmnew(11);
    const int fa = a.field_attr;
    wn_gtext(WN_FIELD_DEFINE, form, 0, w, 2, 5, "Employee Number   ", fa, '_', 10, rec.employee_number, "", "");
    wn_gdate(WN_FIELD_DEFINE, form, 1, w, 3, 5, "Date Hired        ", fa, '_', &hired[0], &hired[1], &hired[2],
             rec.date_hired, "", "");
    wn_gdate(WN_FIELD_DEFINE, form, 2, w, 4, 5, "Date Terminated   ", fa, '_', &terminated[0], &terminated[1],
             &terminated[2], rec.date_terminated, "", "");
    wn_gssn(WN_FIELD_DEFINE, form, 3, w, 7, 5, "SSN            ", fa, '_', &ssn[0], &ssn[1], &ssn[2], rec.ssn, "", "");
    wn_gtext(WN_FIELD_DEFINE, form, 4, w, 8, 5, "Home Address   ", fa, '_', 25, rec.home_address, "", "");
    wn_gtext(WN_FIELD_DEFINE, form, 5, w, 9, 5, "City           ", fa, '_', 19, rec.city, "", "");
    wn_gutext(WN_FIELD_DEFINE, form, 6, w, 10, 5, "State          ", fa, '_', 2, rec.state, "", "");
    wn_gtext(WN_FIELD_DEFINE, form, 7, w, 11, 5, "Zip Code       ", fa, '_', 11, rec.zip_code, "", "");
    wn_gphone(WN_FIELD_DEFINE, form, 8, w, 12, 5, "Home Phone     ", fa, '_', &phone[0], &phone[1], &phone[2],
              rec.home_phone, "", "");
    wn_gutext(WN_FIELD_DEFINE, form, 9, w, 13, 5, "Marital Status ", fa, '_', 1, rec.marital_status, "", "");
    wn_gtext(WN_FIELD_DEFINE, form, 10, w, 14, 5, "Spouse's Name  ", fa, '_', 15, rec.spouse_name,
             "Enter In First Name.", "");

    const int result = wm_frmget(form);
    wn_frmfree(form);
    wn_close(w);
    return result;
}

}  // namespace

std::int16_t edit_entry_form(const char* notice) {
    employee_record& rec = mgr.current_record;
    const manager_attributes& a = mgr.attrs;

    char highlight[2] = {};
    if (rec.highlight_flag == '*') highlight[0] = 'Y';
    char other_information[2] = {'N', '\0'};

    wn_window* w = must_create(WN_STYLE_SHADOW, 5, 19, 40, 10, a.window_attr, a.border_attr);
    wn_title(w, " DIRECTORY ENTRY ");
    wn_titlepos(w, " ESCAPE To Exit ", WN_TITLE_BOTTOM);
    wn_putsa(w, 1, 5, "Directory Information", a.section_attr);

    wn_form* form = wn_frmnew(6);
    const int fa = a.field_attr;
    wn_gtext(WN_FIELD_DEFINE, form, 0, w, 2, 5, "First Name   ", fa, '_', 15, rec.first_name, "Enter In First Name.",
             "");
    wn_gtext(WN_FIELD_DEFINE, form, 1, w, 3, 5, "Last Name    ", fa, '_', 15, rec.last_name, "Enter In Last Name.", "");
    wn_gtext(WN_FIELD_DEFINE, form, 2, w, 4, 5, "Phone Ext.   ", fa, '_', 9, rec.phone_ext,
             "Enter In Phone Number Or Extension.", "");
    wn_gutext(WN_FIELD_DEFINE, form, 3, w, 5, 5, "Highlight    ", fa, '_', 1, highlight,
              "Enter In A 'Y' To Highlight This Name On The Phone Directory.", "");
    wn_gtext(WN_FIELD_DEFINE, form, 4, w, 6, 5, "Dept. Code   ", fa, '_', 5, rec.dept_code,
             "Enter In 5 Character Department Code.", "");
    wn_gutext(WN_FIELD_DEFINE, form, 5, w, 8, 5, "Edit Other Information: ", fa, '_', 1, other_information,
              "Enter A 'Y' To Edit Employment And Personal Information.", "");

    if (rec.delete_mark == '*') wn_centera(w, "Marked For Deletion", a.notice_attr, 9);
    if (notice) wn_titleposa(w, notice, a.alert_attr, WN_TITLE_BOTTOM);

    int result;
    for (;;) {
        result = wm_frmget(form);
        trim_field(rec.first_name);
        trim_field(rec.last_name);
        if (field_length(rec.first_name) + field_length(rec.last_name) <= max_name_pair) break;
        wn_titlepos(w, "NAMES MUST BE LESS THAN 26 CHARACTERS", WN_TITLE_BOTTOM);
        if (result == WN_FORM_ESCAPED) break;
    }
    wn_frmfree(form);

    if (std::strcmp(other_information, "Y") == 0) {
        wn_move(w, 0, 0);
        result = run_additional_information();
    }
    wn_close(w);

    trim_field(rec.phone_ext);
    trim_field(rec.dept_code);
    upper_first_letter(rec.first_name);
    upper_first_letter(rec.last_name);
    rec.highlight_flag = std::strcmp(highlight, "Y") == 0 ? '*' : ' ';
    return static_cast<std::int16_t>(result);
}
