// Writes a deterministic employee file for the printer benchmark.
//
//   make_emplist COUNT DIR [SEED]
//
// DIR/emplist.dat gets COUNT records of 221 bytes (names, extension,
// department and highlight flag filled, everything else empty), and
// DIR/lastnames.txt the same last names, one a line, in file order.
// The same COUNT and SEED always give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fills fixed-width records from one seeded number generator and writes each to the data file
// while its last name goes to a text file. Every random choice draws from the same generator
// state, so the order and number of draws are part of the output: one draw added, dropped or moved
// changes the bytes that follow. Each record starts as zeros, and text goes in through one helper
// that cuts it to its field and ends it with a NUL.
constexpr std::size_t record_size = 221;
constexpr std::size_t last_name_at = 0, first_name_at = 16, phone_ext_at = 32, dept_code_at = 53;
constexpr std::size_t highlight_at = 218, group_mark_at = 219, delete_mark_at = 220;

// splitmix64: small, fast and the same on every machine.
struct generator {
    std::uint64_t state;
    std::uint64_t next() {
        // The unsigned addition wraps at 64 bits, which the sequence relies on; the state moves on
        // by a fixed step and only the returned value is mixed.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0. The remainder gives 0 to n - 1, so below(3) is 0, 1 or 2.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

const char* const common_last[] = {
    "Smith",     "Johnson",  "Williams",  "Brown",    "Jones",    "Garcia",    "Miller",   "Davis",
    "Rodriguez", "Martinez", "Hernandez", "Lopez",    "Gonzalez", "Wilson",    "Anderson", "Thomas",
    "Taylor",    "Moore",    "Jackson",   "Martin",   "Lee",      "Perez",     "Thompson", "White",
    "Harris",    "Sanchez",  "Clark",     "Ramirez",  "Lewis",    "Robinson",  "Walker",   "Young",
    "Allen",     "King",     "Wright",    "Scott",    "Torres",   "Nguyen",    "Hill",     "Flores",
    "Green",     "Adams",    "Nelson",    "Baker",    "Hall",     "Rivera",    "Campbell", "Mitchell",
    "Carter",    "Roberts",  "Rossi",     "Bianchi",  "Schmidt",  "Schneider", "Fischer",  "Weber",
    "Dubois",    "Lefebvre", "Novak",     "Kowalski", "Jensen",   "Hansen",    "Olsen",    "Virtanen",
};
const char* const first_names[] = {
    "James",   "Mary",    "Robert",  "Patricia", "John",    "Jennifer", "Michael", "Linda",    "David",   "Elizabeth",
    "William", "Barbara", "Richard", "Susan",    "Joseph",  "Jessica",  "Thomas",  "Sarah",    "Charles", "Karen",
    "Daniel",  "Lisa",    "Matthew", "Nancy",    "Anthony", "Betty",    "Mark",    "Margaret", "Donald",  "Sandra",
    "Steven",  "Ashley",  "Paul",    "Kimberly", "Andrew",  "Emily",    "Joshua",  "Donna",    "Kenneth", "Michelle",
    "Kevin",   "Carol",   "Brian",   "Amanda",   "George",  "Dorothy",  "Timothy", "Melissa",  "Eva",     "Tom",
    "Giulia",  "Marco",   "Anna",    "Lukas",    "Sofia",   "Mateo",
};
const char* const onsets[] = {"B",  "C",  "D",  "F",  "G",  "H",  "J",   "K",  "L",  "M",  "N",
                              "P",  "R",  "S",  "T",  "V",  "W",  "Br",  "Ch", "Cl", "Dr", "Fr",
                              "Gr", "Kr", "Pl", "St", "Th", "Tr", "Sch", "Mc", "O'", "Van"};
const char* const syllables[] = {"an",   "er",   "in",   "on",    "el",  "ar",   "ley", "ton", "son",
                                 "berg", "man",  "ski",  "ov",    "ez",  "ard",  "ell", "ick", "ham",
                                 "ford", "well", "wood", "stein", "ini", "etti", "sen", "ez"};
const char* const departments[] = {"SALES", "ACCT", "ENG",  "HR",    "MKTG", "OPS",
                                   "LEGAL", "IT",   "SHIP", "PURCH", "QA",   "ADMIN"};

// N comes from the array itself, so a list can grow without a count to update, though a new length
// changes which entry each draw selects.
template <std::size_t N>
const char* pick(generator& g, const char* const (&list)[N]) {
    return list[g.below(N)];
}

// Uses two draws for a common surname and four to six for a made-up one, so the choices after it
// depend on the branch taken.
std::string make_last_name(generator& g) {
    // About a third are common surnames, the rest made up from syllables.
    if (g.below(3) == 0) return pick(g, common_last);
    std::string name = pick(g, onsets);
    const std::size_t parts = 1 + g.below(3);
    for (std::size_t i = 0; i < parts; ++i) name += pick(g, syllables);
    // "Sch" and three times "stein" make 18 characters, cut to "Schsteinsteinst". Cutting here,
    // and not just in put, keeps the name list equal to what the record holds.
    if (name.size() > 15) name.resize(15);
    return name;
}

void put(char* record, std::size_t at, std::size_t width, const std::string& text) {
    // One byte is kept for the NUL: a width of 6 takes five characters, so "SALES" just fits. A
    // width of 0 would wrap round, so it must be at least 1.
    const std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(record + at, text.data(), n);
    record[at + n] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_emplist COUNT DIR [SEED]\n");
        return 2;
    }
    // Text that doesn't start with a number gives 0, and a count of 0 or less leaves both files
    // empty.
    const long count = std::strtol(argv[1], nullptr, 10);
    const std::string dir = argv[2];
    generator g{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 19910305u};

    std::FILE* data = std::fopen((dir + "/emplist.dat").c_str(), "wb");
    std::FILE* names = std::fopen((dir + "/lastnames.txt").c_str(), "wb");
    if (!data || !names) {
        std::fprintf(stderr, "make_emplist: cannot create the files in %s\n", dir.c_str());
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        // Zeroed anew for each record, so the bytes no field fills, such as 59 to 217, are the
        // same in every run.
        char record[record_size] = {};
        const std::string last = make_last_name(g);
        put(record, last_name_at, 16, last);
        put(record, first_name_at, 16, pick(g, first_names));
        // Extensions of three to five digits, a few left empty.
        const std::size_t digits = 3 + g.below(3);
        std::string ext;
        // The digit count is drawn even when the extension stays empty, about one time in 50; the
        // digits themselves are drawn only when it is filled.
        if (g.below(50) != 0)
            for (std::size_t d = 0; d < digits; ++d) ext += static_cast<char>('0' + g.below(10));
        put(record, phone_ext_at, 10, ext);
        put(record, dept_code_at, 6, pick(g, departments));
        record[highlight_at] = g.below(20) == 0 ? '*' : ' ';
        record[group_mark_at] = '\0';
        record[delete_mark_at] = '\0';
        std::fwrite(record, 1, record_size, data);
        std::fprintf(names, "%s\n", last.c_str());
    }
    // Closing writes out what is still buffered, so a disk that fills up at that point shows in
    // the exit status.
    const bool ok = std::fclose(data) == 0 && std::fclose(names) == 0;
    return ok ? 0 : 1;
}
