// Fuzzes grid placement and track sizing on records, without a document: the input gives the
// explicit column and row templates (auto, pixel, percentage, fr and minmax tracks), the items' four
// grid-line values as the style stores them (line numbers, spans, lines from the end, auto), their
// contributions, the available sizes and the gaps. The records go through GridLine,
// TovikGridAutoPlace, SizeTracks for both axes and JustifyTracks.
//
// It checks that every placed area lies inside the tracks, that no axis passes 1000 columns or the
// row limit, and that every track size and offset is finite; and that the work stays bounded.
#include "FuzzSupport.h"
#include "Tovik.GridItem.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int16_t Short() {
        const auto high = static_cast<uint16_t>(Byte());
        return static_cast<int16_t>((high << 8) | Byte());
    }
    // A float from 4 bytes, as it comes (NaN and infinities included).
    float Float() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | Byte();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A track sizing value: auto, min-content, max-content, pixels, a percentage or fr.
TTovikCssLength TrackValue(TReader& in) {
    const uint8_t kind = in.Byte() % 6;
    const float value = static_cast<float>(static_cast<uint16_t>(in.Short())) * (in.Byte() % 2 == 0 ? 1.0f : 1e4f);
    switch (kind) {
    case 0:
    case 1:
    case 2:
        return TTovikCssLength::PredefValue(kind);
    case 3:
        return TTovikCssLength::Create(value, cssUnitsPx);
    case 4:
        return TTovikCssLength::Create(value, cssUnitsPercentage);
    default:
        return TTovikCssLength::Create(value / 100, cssUnitsFr);
    }
}

// A template list, with minmax() entries as the style stores them.
std::vector<TTovikCssLength> Template(TReader& in) {
    std::vector<TTovikCssLength> list;
    const int count = in.Byte();
    const int repeat = 1 + in.Byte() % 8 * 250; // up to repeat(1750, ...)
    std::vector<TTovikCssLength> pattern;
    for (int i = 0; i < count % 8 && !in.Empty(); ++i) {
        if (in.Byte() % 4 == 0)
            pattern.push_back(TTovikCssLength::PredefValue(kTovikGridMinMaxMarker));
        pattern.push_back(TrackValue(in));
    }
    for (int r = 0; r < repeat && !pattern.empty(); ++r)
        list.insert(list.end(), pattern.begin(), pattern.end());
    return list;
}

// A grid-line value as the style stores it: auto, a line number, a span, a line from the end.
TTovikCssLength LineValue(TReader& in) {
    const uint8_t kind = in.Byte() % 4;
    const auto number = static_cast<float>(in.Short());
    switch (kind) {
    case 0:
        return TTovikCssLength::PredefValue(0);
    case 1:
        return TTovikCssLength::Create(number, cssUnitsNone);
    case 2:
        return TTovikCssLength::Create(-std::fabs(number), cssUnitsNone);
    default:
        return TTovikCssLength::Create(number, cssUnitsFr);
    }
}

bool Finite(const TTovikGridTracks& tracks) {
    for (const TTovikGridTrack& track : tracks)
        if (!std::isfinite(track.BaseSize) || !std::isfinite(track.StartOffset))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReader in(data, size);
    const std::vector<TTovikCssLength> columnTemplate = Template(in);
    const std::vector<TTovikCssLength> rowTemplate = Template(in);
    // Layout hands over sanitised pixel lengths.
    const float width = SanitizePixels(in.Float());
    const float height = SanitizePixels(in.Float());
    const float columnGap = static_cast<float>(in.Byte());
    const float rowGap = static_cast<float>(in.Byte());
    const uint8_t flags = in.Byte();

    TTovikGridItems items;
    while (!in.Empty() && items.size() < 4000) {
        auto item = std::make_unique<TTovikGridItem>(nullptr, static_cast<int32_t>(items.size()));
        item->Placement = {GridLine(LineValue(in)), GridLine(LineValue(in)), GridLine(LineValue(in)),
                           GridLine(LineValue(in))};
        item->MinContribution = static_cast<float>(static_cast<uint16_t>(in.Short()));
        item->MaxContribution = item->MinContribution + static_cast<float>(static_cast<uint16_t>(in.Short()));
        item->OuterHeight = static_cast<float>(static_cast<uint16_t>(in.Short()));
        items.push_back(std::move(item));
    }

    TTovikGridTracks columns;
    TTovikGridTracks rows;
    TovikGridExplicitTracks(&columnTemplate, columns);
    TovikGridExplicitTracks(&rowTemplate, rows);
    Check(columns.size() <= 1000 && rows.size() <= 1000);
    TTovikGridOccupancy occupancy;
    TovikGridAutoPlace(items, columns, rows, occupancy);
    Check(columns.size() <= 1000 && rows.size() <= 100000);
    for (const std::unique_ptr<TTovikGridItem>& item : items) {
        const TTovikGridPlacement& p = item->Placement;
        Check(p.ColumnStart >= 0 && p.ColumnStart < p.ColumnEnd && p.ColumnEnd <= static_cast<int32_t>(columns.size()));
        Check(p.RowStart >= 0 && p.RowStart < p.RowEnd && p.RowEnd <= static_cast<int32_t>(rows.size()));
    }

    SizeTracks(columns, columnGap, items, true, width, true, (flags & 1) != 0);
    SizeTracks(columns, columnGap, items, true, width, true, (flags & 1) != 0);
    JustifyTracks(columns, width, flags % 12);
    SizeTracks(rows, rowGap, items, false, height, (flags & 2) != 0, false);
    Check(Finite(columns));
    Check(Finite(rows));
    Check(std::isfinite(TrackSpanSize(columns, 0, static_cast<int32_t>(columns.size()))));
    return 0;
}
