#include "Tovik.StringId.h"

#include "Tovik.Utils.h"

#include <deque>
#include <memory>
#include <vector>

int32_t g_tovikEmptyId = -1;
int32_t g_tovikStarId = -1;

namespace {

static_assert(kTovikKnownIdCount == 381);
static_assert(tsid_annotation_xml == 151 && tsid__tag_before == 152 && tsid_before == 154 && tsid_root == 156);
static_assert(tsid_empty == 177 && tsid_background == 178 && tsid_counter_increment == 338 && tsid_deg == 339);
static_assert(tsid_initial == 343 && tsid_linear_gradient == 346 && tsid_charset == 352 && tsid_and == 358);
static_assert(tsid_boolean == 360 && tsid_orientation == 369 && tsid_monochrome == 380);

// The enumerators' names with their "tsid_" prefix dropped, in id order.
constexpr std::string_view kDeclaredNames[] = {
#define TOVIK_NAME(name) #name,
#include "Tovik.StringId.Names.inc"
#undef TOVIK_NAME
};

const std::string kEmpty;

bool IsCustomProperty(std::string_view name) {
    return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

// The name table: id-to-name in a deque (so references to names stay valid as it grows) and
// name-to-id in an open-addressing hash table with linear probing. A lookup hashes and compares the
// name in place, folding ASCII letters on the fly when asked to, so it never allocates.
class TNameTable {
public:
    TNameTable() : m_slots(1024, TSlot{0, kFree}) {}

    int32_t Count() const { return static_cast<int32_t>(m_names.size()); }

    const std::string& Name(int32_t id) const { return m_names[static_cast<std::size_t>(id)]; }

    // The id of name (with A-Z folded when fold is set), or -1.
    int32_t Find(std::string_view name, bool fold) const {
        const uint32_t hash = Hash(name, fold);
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const TSlot& slot = m_slots[i];
            if (slot.Id == kFree)
                return -1;
            if (slot.Hash == hash && Equal(name, Name(slot.Id), fold))
                return slot.Id;
        }
    }

    // Appends name to the list; adds it to the map unless the map holds it already.
    int32_t Append(std::string name) {
        const int32_t id = Count();
        const uint32_t hash = Hash(name, false);
        const bool known = Find(name, false) >= 0;
        m_names.push_back(std::move(name));
        if (!known)
            Insert(hash, id);
        return id;
    }

private:
    static constexpr int32_t kFree = -1;

    struct TSlot {
        uint32_t Hash;
        int32_t Id;
    };

    std::size_t Mask() const { return m_slots.size() - 1; }

    // FNV-1a over the bytes of the name, optionally with A-Z folded.
    static uint32_t Hash(std::string_view name, bool fold) {
        uint32_t hash = 2166136261u;
        for (const char c : name) {
            hash ^= static_cast<uint8_t>(fold ? TovikToLower(static_cast<uint8_t>(c)) : static_cast<uint8_t>(c));
            hash *= 16777619u;
        }
        return hash;
    }

    static bool Equal(std::string_view name, std::string_view stored, bool fold) {
        return fold ? TovikStrEqualNoCase(name, stored) : name == stored;
    }

    void Insert(uint32_t hash, int32_t id) {
        // Keep at least half of the slots free so that probe runs stay short.
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        std::size_t i = hash & Mask();
        while (m_slots[i].Id != kFree)
            i = (i + 1) & Mask();
        m_slots[i] = {hash, id};
        ++m_used;
    }

    void Grow() {
        const std::vector<TSlot> previous = std::move(m_slots);
        m_slots.assign(previous.size() * 2, TSlot{0, kFree});
        for (const TSlot& slot : previous) {
            if (slot.Id == kFree)
                continue;
            std::size_t i = slot.Hash & Mask();
            while (m_slots[i].Id != kFree)
                i = (i + 1) & Mask();
            m_slots[i] = slot;
        }
    }

    std::deque<std::string> m_names;
    std::vector<TSlot> m_slots;
    std::size_t m_used = 0;
};

std::unique_ptr<TNameTable> g_table;

} // namespace

int32_t TovikId(std::string_view name) {
    if (IsCustomProperty(name))
        return TovikIdCS(name);
    const int32_t id = g_table->Find(name, true);
    return id >= 0 ? id : g_table->Append(TovikLowerCase(name));
}

int32_t TovikIdCS(std::string_view name) {
    const int32_t id = g_table->Find(name, false);
    return id >= 0 ? id : g_table->Append(std::string(name));
}

const std::string& TovikStr(int32_t id) {
    if (!g_table || id < 0 || id >= g_table->Count())
        return kEmpty;
    return g_table->Name(id);
}

bool TovikIsPropertyName(std::string_view name) {
    if (IsCustomProperty(name))
        return true;
    const int32_t id = g_table->Find(name, true);
    return id >= tsid_background && id <= tsid_counter_increment;
}

std::string EnumToString(TTovikStringId value) {
    std::string text(kDeclaredNames[value]);
    for (char& c : text)
        if (c == '_')
            c = '-';
    return text;
}

void InitStringIds() {
    g_table = std::make_unique<TNameTable>();
    for (int32_t id = 0; id < kTovikKnownIdCount; ++id)
        g_table->Append(EnumToString(static_cast<TTovikStringId>(id)));
    g_tovikEmptyId = TovikId("");
    g_tovikStarId = TovikId("*");
}

void FinalizeStringIds() {
    g_table.reset();
    g_tovikEmptyId = -1;
    g_tovikStarId = -1;
}
