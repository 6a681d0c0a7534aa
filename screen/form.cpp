// The data-entry forms of the kit: text, upper-case text, number and
// patterned fields (date, phone, SSN), each edited on its own or as a slot
// of a form run by wm_frmget.
//
// Editing conventions, the same for every kind of field:
// - Entering a field puts the cursor on its first place.
// - The cursor stands on a place of the field; after the last character of
//   a full field it is shown on the last place. Typing there overwrites the
//   last character.
// - Text fields hold a text of up to `width` characters, kept as typed; the
//   places after it show the fill character. A printable character (ASCII,
//   or a letter or sign of code page 437 beyond it; upper-case fields
//   upper-case only a to z) overwrites the one under the cursor, or is
//   appended at the end, and the cursor moves on. A combining mark that
//   makes with the character before the cursor a letter of the code page
//   replaces that character with it; any other character the code page
//   lacks rings the bell. Backspace deletes the character before the
//   cursor and Delete the one under it, closing up. Left and Right move within the
//   text, Home goes to the first place, End to just after the last
//   character.
// - Patterned fields hold one digit or nothing in each # place; the
//   literals always show. The cursor moves over the # places only. A digit
//   fills the place under the cursor and the cursor moves on; Backspace
//   empties the place before the cursor and moves there, Delete empties the
//   place under it; Left and Right move over every # place; Home goes to
//   the first place, End just after the last filled one.
// - Enter, Tab and Down leave forward, Up and Shift-Tab back, Escape leaves
//   at once without a check. F1 shows the help text. Other keys are ignored.
// - A refused check shows the error text and edits the field again, with
//   the cursor on its first place.
// - Within one run of a form, a field reached again goes on from what it
//   showed when it was left (its empty places still empty); every run
//   starts from the buffers.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/kit_state.h"
#include "text/cp437.h"

namespace {

enum class field_kind { text, upper_text, integer, date, phone, ssn };

constexpr const char* date_pattern = "##/##/##";
constexpr const char* phone_pattern = "(###) ###-####";
constexpr const char* ssn_pattern = "###-##-####";
constexpr const char* accept_prompt = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

// One field as defined: where it stands, what it edits, how it is checked.
struct field {
    field_kind kind = field_kind::text;
    wn_window* window = nullptr;
    int row = 0;
    int col = 0;
    std::string prompt;
    int attr = 0;
    char fill = '_';
    int width = 0;        // text and number fields
    std::string pattern;  // patterned fields
    char* buffer = nullptr;
    std::string help;
    std::string error;
    int* numbers[3] = {nullptr, nullptr, nullptr};  // patterned fields
    int* value = nullptr;                           // number fields
    int min = 0;
    int max = 0;

    bool patterned() const { return !pattern.empty(); }
};

// What a field shows while it is being edited. Text fields: `text` holds
// the characters typed (at most width). Patterned fields: `text` holds the
// pattern with a digit or a blank in each # place, and `places` the
// positions of the # places. `cursor` counts characters (text fields) or
// # places (patterned fields); it may stand one after the last place.
struct edit_state {
    std::string text;
    std::vector<int> places;
    int cursor = 0;
};

bool is_enter(int key) { return key == WN_KEY_ENTER || wn_key_char(key) == '\r'; }

bool is_forward(int key) {
    return is_enter(key) || key == WN_KEY_TAB || key == WN_KEY_DOWN || wn_key_char(key) == '\t';
}

bool is_back(int key) { return key == WN_KEY_UP || key == WN_KEY_SHIFT_TAB; }

edit_state load_state(const field& f) {
    edit_state s;
    if (f.patterned()) {
        s.text = f.pattern;
        bool ended = f.buffer == nullptr;
        for (int i = 0; i < static_cast<int>(f.pattern.size()); ++i) {
            if (!ended && f.buffer[i] == '\0') ended = true;
            if (f.pattern[i] != '#') continue;
            s.places.push_back(i);
            const char c = ended ? ' ' : f.buffer[i];
            s.text[i] = std::isdigit(static_cast<unsigned char>(c)) ? c : ' ';
        }
    } else if (f.buffer != nullptr) {
        int n = 0;
        while (n < f.width && f.buffer[n] != '\0') ++n;
        s.text.assign(f.buffer, n);
    }
    return s;
}

int place_count(const field& f, const edit_state& s) {
    return f.patterned() ? static_cast<int>(s.places.size()) : f.width;
}

// The place the cursor is shown on: after the last place it stands on the
// last one.
int cursor_place(const field& f, const edit_state& s) {
    const int n = place_count(f, s);
    return std::max(0, s.cursor < n ? s.cursor : n - 1);
}

// Interior columns are counted in long long here, so that a field placed
// far beyond the window (where nothing of it shows) cannot overflow.
long long input_col(const field& f) { return static_cast<long long>(f.col) + static_cast<long long>(f.prompt.size()); }

// Writes one cell of the input area, i cells after its start, when that
// lies inside the interior.
void put_input_cell(const field& f, long long i, unsigned char ch) {
    wn_putc_at(f.window, f.row, input_col(f) + i, ch, f.attr);
}

void draw_prompt(const field& f) { wn_putsa(f.window, f.row, f.col, f.prompt.c_str(), wn_attr(f.window)); }

void draw_input(const field& f, const edit_state& s) {
    const auto fill = static_cast<unsigned char>(f.fill);
    if (f.patterned()) {
        for (int i = 0; i < static_cast<int>(s.text.size()); ++i) {
            unsigned char ch = static_cast<unsigned char>(s.text[i]);
            if (f.pattern[i] == '#' && ch == ' ') ch = fill;
            put_input_cell(f, i, ch);
        }
    } else {
        // Only the places that can show are drawn: a field wider than the
        // interior is cut at its edge.
        const long long shown = std::min(static_cast<long long>(f.width), wn_width(f.window) - input_col(f));
        for (long long i = 0; i < shown; ++i) {
            const unsigned char ch =
                i < static_cast<long long>(s.text.size()) ? static_cast<unsigned char>(s.text[i]) : fill;
            put_input_cell(f, i, ch);
        }
    }
}

void draw_field(const field& f, const edit_state& s) {
    draw_prompt(f);
    draw_input(f, s);
}

// The interior column of the cursor.
long long cursor_col(const field& f, const edit_state& s) {
    const int place = cursor_place(f, s);
    if (f.patterned()) return input_col(f) + (s.places.empty() ? 0 : s.places[place]);
    return input_col(f) + place;
}

// Shows the cursor on its place, or hides it when that place lies outside
// the interior.
void show_field_cursor(const field& f, const edit_state& s) {
    const long long c = cursor_col(f, s);
    if (f.row < 0 || f.row >= wn_height(f.window) || c < 0 || c >= wn_width(f.window)) {
        wn_hide_cursor();
        return;
    }
    wn_show_cursor(f.window, f.row, static_cast<int>(c));
}

// The shown text as the buffer takes it: empty places as blanks, then NUL.
void store_text(const field& f, const edit_state& s) {
    if (f.buffer == nullptr) return;
    if (f.patterned()) {
        std::memcpy(f.buffer, s.text.data(), s.text.size());
        f.buffer[s.text.size()] = '\0';
        return;
    }
    for (int i = 0; i < f.width; ++i) f.buffer[i] = i < static_cast<int>(s.text.size()) ? s.text[i] : ' ';
    f.buffer[f.width] = '\0';
}

bool accepts(const field& f, int ch) {
    switch (f.kind) {
    case field_kind::text:
    case field_kind::upper_text:
        // Printable ASCII and the code page's letters and signs.
        return (ch >= 32 && ch <= 126) || ch >= 128;
    case field_kind::integer: return ch == ' ' || ch == '+' || ch == '-' || (ch >= '0' && ch <= '9');
    default: return ch >= '0' && ch <= '9';
    }
}

void type_char(const field& f, edit_state& s, char ch) {
    if (f.patterned()) {
        const int n = static_cast<int>(s.places.size());
        if (n == 0) return;
        s.text[s.places[cursor_place(f, s)]] = ch;
        if (s.cursor < n) ++s.cursor;
        return;
    }
    if (f.width <= 0) return;
    const int len = static_cast<int>(s.text.size());
    if (s.cursor < len) {
        s.text[s.cursor] = ch;
        ++s.cursor;
    } else if (len < f.width) {
        s.text.push_back(ch);
        ++s.cursor;
    } else {
        s.text[f.width - 1] = ch;  // full, cursor after the end
    }
}

// A combining mark typed after a letter (as input methods and pastes of
// decomposed text send it) makes with it the one letter of the code page
// they spell, in place of the letter. False when they spell none.
bool combine_with_letter_before(const field& f, edit_state& s, char32_t mark) {
    if (f.patterned() || f.kind == field_kind::integer || s.cursor <= 0 || s.cursor > static_cast<int>(s.text.size()))
        return false;
    char& before = s.text[s.cursor - 1];
    const char32_t base = cp437_to_unicode(static_cast<unsigned char>(before));
    const char32_t letter = composed_letter(base, mark);
    const int byte = letter != 0 ? unicode_to_cp437_text(letter) : -1;
    if (byte < 0) return false;
    before = static_cast<char>(byte);
    return true;
}

void backspace(const field& f, edit_state& s) {
    if (s.cursor <= 0) return;
    --s.cursor;
    if (f.patterned())
        s.text[s.places[s.cursor]] = ' ';
    else
        s.text.erase(s.cursor, 1);
}

void delete_at(const field& f, edit_state& s) {
    if (f.patterned()) {
        if (s.cursor < static_cast<int>(s.places.size())) s.text[s.places[s.cursor]] = ' ';
    } else if (s.cursor < static_cast<int>(s.text.size())) {
        s.text.erase(s.cursor, 1);
    }
}

void move_left(const field& f, edit_state& s) {
    const int shown = cursor_place(f, s);
    s.cursor = shown > 0 ? shown - 1 : 0;
}

void move_right(const field& f, edit_state& s) {
    const int n = place_count(f, s);
    const int limit = f.patterned() ? n - 1 : std::min(static_cast<int>(s.text.size()), n - 1);
    if (s.cursor < limit) ++s.cursor;
}

void move_end(const field& f, edit_state& s) {
    if (!f.patterned()) {
        s.cursor = static_cast<int>(s.text.size());
        return;
    }
    s.cursor = 0;
    for (int k = static_cast<int>(s.places.size()); k > 0; --k) {
        if (s.text[s.places[k - 1]] != ' ') {
            s.cursor = k;
            break;
        }
    }
}

// Reads the groups of # places (runs of consecutive # in the pattern): a
// group's number is its digits in order, blanks skipped; a group without a
// digit has none.
std::vector<std::optional<int>> read_groups(const field& f, const edit_state& s) {
    std::vector<std::optional<int>> groups;
    bool in_group = false;
    for (int i = 0; i < static_cast<int>(f.pattern.size()); ++i) {
        if (f.pattern[i] != '#') {
            in_group = false;
            continue;
        }
        if (!in_group) {
            groups.emplace_back();
            in_group = true;
        }
        const char c = s.text[i];
        if (c >= '0' && c <= '9') groups.back() = groups.back().value_or(0) * 10 + (c - '0');
    }
    return groups;
}

// Reads a number field: blanks around an optional sign and digits. Empty
// reads as 0. Returns nothing when the text is not a whole number.
std::optional<long long> read_number(const std::string& text, bool* empty) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    *empty = i == n;
    if (*empty) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        if (v < LLONG_MAX / 100) v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits) return std::nullopt;
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return std::nullopt;
    return negative ? -v : v;
}

int clamp_int(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Checks the field's text; on success (or when `checked` is false, as on
// Escape) stores its numbers. Returns whether the check passed.
bool check_and_store(const field& f, const edit_state& s, bool checked) {
    if (f.kind == field_kind::integer) {
        bool empty = false;
        const auto v = read_number(s.text, &empty);
        const bool ok = v.has_value() && (empty || (*v >= f.min && *v <= f.max));
        if (checked && !ok) return false;
        if (f.value != nullptr) *f.value = v ? clamp_int(*v) : 0;
        return true;
    }
    if (!f.patterned()) return true;
    const auto groups = read_groups(f, s);
    bool all_empty = true;
    bool any_empty = false;
    for (const auto& g : groups) {
        if (g)
            all_empty = false;
        else
            any_empty = true;
    }
    bool ok = all_empty || !any_empty;
    if (ok && !all_empty && f.kind == field_kind::date && groups.size() == 3) {
        ok = *groups[0] >= 1 && *groups[0] <= 12 && *groups[1] >= 1 && *groups[1] <= 31 && *groups[2] >= 0 &&
             *groups[2] <= 99;
    }
    if (checked && !ok) return false;
    for (int i = 0; i < 3; ++i) {
        if (f.numbers[i] != nullptr) *f.numbers[i] = i < static_cast<int>(groups.size()) ? groups[i].value_or(0) : 0;
    }
    return true;
}

// Edits one field until a leaving key whose check passes (or Escape), then
// returns that key. The state carries the field's text between visits.
int edit_field(const field& f, edit_state& s) {
    for (;;) {
        draw_field(f, s);
        show_field_cursor(f, s);
        char32_t refused = 0;
        const int key = wn_getkey_or_refused(refused);
        if (refused != 0) {
            if (!combine_with_letter_before(f, s, refused)) wn_ring_bell();
            continue;
        }
        const int ch = wn_key_char(key);
        const bool escape = wn_is_escape(key);
        if (escape || is_forward(key) || is_back(key)) {
            store_text(f, s);
            draw_field(f, s);
            wn_hide_cursor();
            if (check_and_store(f, s, !escape)) return key;
            if (!f.error.empty()) wn_status_message(f.error.c_str());
            s.cursor = 0;
            continue;
        }
        if (key == WN_KEY_F1) {
            if (!f.help.empty()) {
                wn_hide_cursor();
                wn_status_message(f.help.c_str());
            }
        } else if (key == WN_KEY_BACKSPACE || ch == 8 || ch == 127) {
            backspace(f, s);
        } else if (key == WN_KEY_DELETE) {
            delete_at(f, s);
        } else if (key == WN_KEY_LEFT) {
            move_left(f, s);
        } else if (key == WN_KEY_RIGHT) {
            move_right(f, s);
        } else if (key == WN_KEY_HOME) {
            s.cursor = 0;
        } else if (key == WN_KEY_END) {
            move_end(f, s);
        } else if (accepts(f, ch)) {
            char c = static_cast<char>(ch);
            if (f.kind == field_kind::upper_text && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            type_char(f, s, c);
        }
    }
}

}  // namespace

struct wn_form {
    std::vector<std::optional<field>> slots;
};

namespace {

// Defines the field into a form slot, or runs it at once.
int define_or_run(int mode, wn_form* form, int slot, field f) {
    if (mode == WN_FIELD_DEFINE) {
        if (form == nullptr || slot < 0 || slot >= static_cast<int>(form->slots.size())) return -1;
        form->slots[slot] = std::move(f);
        return 0;
    }
    if (!wn_is_open(f.window)) return WN_KEY_ESC;
    edit_state s = load_state(f);
    return edit_field(f, s);
}

field base_field(field_kind kind, wn_window* w, int row, int col, const char* prompt, int attr, char fill, char* buffer,
                 const char* help, const char* error) {
    field f;
    f.kind = kind;
    f.window = w;
    f.row = row;
    f.col = col;
    f.prompt = prompt != nullptr ? prompt : "";
    f.attr = attr;
    f.fill = fill;
    f.buffer = buffer;
    f.help = help != nullptr ? help : "";
    f.error = error != nullptr ? error : "";
    return f;
}

int patterned(field_kind kind, const char* pattern, int mode, wn_form* form, int slot, wn_window* w, int row, int col,
              const char* prompt, int attr, char fill, int* a, int* b, int* c, char* buffer, const char* help,
              const char* error) {
    field f = base_field(kind, w, row, col, prompt, attr, fill, buffer, help, error);
    f.pattern = pattern;
    f.numbers[0] = a;
    f.numbers[1] = b;
    f.numbers[2] = c;
    return define_or_run(mode, form, slot, std::move(f));
}

int text_field(field_kind kind, int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt,
               int attr, char fill, int width, char* buffer, const char* help, const char* error) {
    field f = base_field(kind, w, row, col, prompt, attr, fill, buffer, help, error);
    f.width = width > 0 ? width : 0;
    return define_or_run(mode, form, slot, std::move(f));
}

}  // namespace

wn_form* wn_frmnew(int n) {
    auto* form = new wn_form;
    form->slots.resize(n > 0 ? n : 0);
    return form;
}

void wn_frmfree(wn_form* form) { delete form; }

int wn_gtext(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
             char fill, int width, char* buffer, const char* help, const char* error) {
    return text_field(field_kind::text, mode, form, slot, w, row, col, prompt, field_attr, fill, width, buffer, help,
                      error);
}

int wn_gutext(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
              char fill, int width, char* buffer, const char* help, const char* error) {
    return text_field(field_kind::upper_text, mode, form, slot, w, row, col, prompt, field_attr, fill, width, buffer,
                      help, error);
}

int wn_gdate(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
             char fill, int* month, int* day, int* year, char* buffer, const char* help, const char* error) {
    return patterned(field_kind::date, date_pattern, mode, form, slot, w, row, col, prompt, field_attr, fill, month,
                     day, year, buffer, help, error);
}

int wn_gphone(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
              char fill, int* area, int* exchange, int* number, char* buffer, const char* help, const char* error) {
    return patterned(field_kind::phone, phone_pattern, mode, form, slot, w, row, col, prompt, field_attr, fill, area,
                     exchange, number, buffer, help, error);
}

int wn_gssn(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
            char fill, int* first, int* second, int* third, char* buffer, const char* help, const char* error) {
    return patterned(field_kind::ssn, ssn_pattern, mode, form, slot, w, row, col, prompt, field_attr, fill, first,
                     second, third, buffer, help, error);
}

int wn_gint(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
            char fill, int* value, int width, int min, int max, char* buffer, const char* help, const char* error) {
    field f = base_field(field_kind::integer, w, row, col, prompt, field_attr, fill, buffer, help, error);
    f.width = width > 0 ? width : 0;
    f.value = value;
    f.min = min;
    f.max = max;
    return define_or_run(mode, form, slot, std::move(f));
}

int wm_frmget(wn_form* form) {
    if (form == nullptr) return WN_FORM_ESCAPED;
    const int n = static_cast<int>(form->slots.size());
    // A slot without a field, or whose window is no longer open, is passed
    // over: it shows nothing and its buffer stays untouched.
    auto usable = [&](int i) { return form->slots[i] && wn_is_open(form->slots[i]->window); };

    std::vector<std::optional<edit_state>> states(n);
    for (int i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        states[i] = load_state(*form->slots[i]);
        draw_field(*form->slots[i], *states[i]);
    }

    int first = 0;
    while (first < n && !usable(first)) ++first;

    int i = first;
    for (;;) {
        if (i >= n) {
            wn_hide_cursor();
            const int key = wn_status_message(accept_prompt);
            if (is_enter(key)) return WN_FORM_ACCEPTED;
            if (wn_is_escape(key)) return WN_FORM_ESCAPED;
            i = first;
            continue;
        }
        edit_state& s = *states[i];
        s.cursor = 0;
        const int key = edit_field(*form->slots[i], s);
        if (wn_is_escape(key)) return WN_FORM_ESCAPED;
        if (is_back(key)) {
            int j = i - 1;
            while (j >= 0 && !usable(j)) --j;
            if (j >= 0) i = j;
        } else {
            int j = i + 1;
            while (j < n && !usable(j)) ++j;
            i = j;
        }
    }
}
