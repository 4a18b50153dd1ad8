#include "app/keptflights.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "inputs/fields.h"
#include "results/format.h"

namespace {

// The kept flights' tints: muted, apart from the current flight's colours
// and from one another.
const QColor kKeptTints[kMaxKeptFlights] = {
    QColor(120, 144, 176), QColor(190, 140, 150), QColor(140, 170, 130), QColor(196, 170, 120),
    QColor(160, 140, 190), QColor(110, 165, 165), QColor(170, 150, 130), QColor(150, 150, 150),
};

// A field's value as the label names it: "rampe 6 m", "80°", "0,48 kg
// (étage 2)", "Koudou (étage 2)". A stage-2 value its label does not name is
// said to be stage 2's.
QString FieldValueText(const TField& field, const TFlightInputs& in,
                       std::string_view decimalSeparator) {
    QString text;
    if (!field.label.empty()) text = QString::fromUtf8(field.label) + u' ';
    if (field.kind == fkMotor) {
        text += QString::fromStdString(in.*field.motor);
    } else {
        if (std::isnan(in.*field.number)) return text + QStringLiteral("non donnée");
        text += QString::fromStdString(FormatResultValue(in.*field.number, decimalSeparator));
        if (field.unit == "°")
            text += u'°';
        else if (!field.unit.empty())
            text += u' ' + QString::fromUtf8(field.unit);
    }
    if (field.stage == 2 && field.label.empty()) text += QStringLiteral(" (étage 2)");
    return text;
}

bool Differs(const TField& field, const TFlightInputs& a, const TFlightInputs& b) {
    if (field.kind == fkMotor) return a.*field.motor != b.*field.motor;
    // A place not given in both is the same.
    const double x = a.*field.number, y = b.*field.number;
    return x != y && !(std::isnan(x) && std::isnan(y));
}

}  // namespace

QString DifferenceLabel(const TFlightInputs& kept, const TFlightInputs& current,
                        std::string_view decimalSeparator) {
    QStringList parts;
    if (kept.twoStage != current.twoStage)
        parts << (kept.twoStage ? QStringLiteral("bi-étage") : QStringLiteral("un étage"));
    // Each stage's motor, then its values named by their unit, then the
    // values named by a label.
    const auto group = [](const TField& f) { return f.kind == fkMotor ? 0 : f.label.empty() ? 1 : 2; };
    for (const int stage : {1, 2}) {
        if (stage == 2 && !kept.twoStage) break;
        for (const int g : {0, 1, 2})
            for (const TField& field : kFields)
                if (field.stage == stage && group(field) == g && Differs(field, kept, current))
                    parts << FieldValueText(field, kept, decimalSeparator);
    }
    // The wind by altitude is no field: said whole when it differs.
    const auto sameLevel = [](const TProfileLevel& a, const TProfileLevel& b) {
        return a.altitude == b.altitude && a.speed == b.speed && a.direction == b.direction;
    };
    if (!std::equal(kept.windProfile.begin(), kept.windProfile.end(), current.windProfile.begin(),
                    current.windProfile.end(), sameLevel))
        parts << (kept.windProfile.empty() ? QStringLiteral("sans profil de vent")
                                           : QStringLiteral("profil de vent à %1 niveaux")
                                                 .arg(kept.windProfile.size()));
    if (parts.isEmpty()) return QStringLiteral("même réglage");
    return parts.join(QStringLiteral(", "));
}

void TKeptFlights::Keep(const TFlight& flight) {
    if (Full() || !flight.results) return;
    TKeptFlight kept;
    kept.flight = std::make_shared<const TFlight>(flight);
    for (const QColor& tint : kKeptTints) {
        const bool used = std::any_of(kept_.begin(), kept_.end(),
                                      [&tint](const TKeptFlight& k) { return k.tint == tint; });
        if (!used) {
            kept.tint = tint;
            break;
        }
    }
    kept_.push_back(std::move(kept));
}

void TKeptFlights::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(kept_.size())) return;
    kept_.erase(kept_.begin() + index);
}

void TKeptFlights::Relabel(const TFlightInputs& current, std::string_view decimalSeparator) {
    for (TKeptFlight& k : kept_) k.label = DifferenceLabel(k.flight->inputs, current, decimalSeparator);
}

std::vector<TKeptLines> TKeptFlights::Lines(
    std::initializer_list<TSeriesId> ids,
    const std::function<QString(const TKeptFlight&)>& details) const {
    std::vector<TKeptLines> lines;
    for (const TKeptFlight& k : kept_) {
        TKeptLines l{{}, k.tint, k.label, details(k)};
        // Each series shares the kept flight's ownership: nothing is copied.
        for (const TSeriesId id : ids) l.series.emplace_back(k.flight, &k.flight->Series(id));
        lines.push_back(std::move(l));
    }
    return lines;
}
