#include "engine/errors.h"

#include <cstddef>
#include <span>
#include <vector>

#include "engine/flight.h"
#include "motors/motors.h"

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Bytes of a multi-byte UTF-8 character are all above 0x7F, so a message
    // ending in "é" gets its full stop like one ending in "e".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) text += '.';
    return text;
}

std::string UnknownMotorMessage(std::string_view name, std::string_view box) {
    std::vector<std::string_view> names;
    for (const TMotorModel& motor : MotorCatalogue()) names.push_back(motor.name);
    return UnknownMotorMessage(name, box, names);
}

std::string UnknownMotorMessage(std::string_view name, std::string_view box,
                                std::span<const std::string_view> names) {
    std::string message = "'";
    message += name;
    message += "' n'est pas un moteur connu (";
    message += box;
    if (names.size() > kListedMotorsAtMost) {
        message += ") : ";
        message += std::to_string(names.size());
        message += " moteurs sont connus, voir volute-sim --list-motors";
        return message;
    }
    // "Chamois, Koudou ou Wapiti": commas between the names, "ou" before the last.
    message += ") : choisissez ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) message += i + 1 == names.size() ? " ou " : ", ";
        message += names[i];
    }
    return message;
}

std::string StepLimitMessage() {
    const std::string digits = std::to_string(kMaxSteps);
    std::string bound;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) bound += ' ';
        bound += digits[i];
    }
    return "Le vol dépasse " + bound + " pas de calcul : augmentez le pas de calcul";
}
