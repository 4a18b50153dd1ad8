// The table of fields: every text and every input it names once, each with
// the kind its member holds.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include <cstddef>
#include <string>

#include "inputs/fields.h"
#include "engine/errors.h"
#include "inputs/inputs.h"

namespace {

// Member pointers have no order: each is compared with the rows after it.
TEST(Fields, NameEachTextInputControlAndOptionOnce) {
    int numbers = 0, motors = 0;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const TField& field = kFields[i];
        SCOPED_TRACE(std::string(field.control));
        if (field.kind == fkDecimal) {
            EXPECT_TRUE(field.number != nullptr && field.motor == nullptr);
            ++numbers;
        } else {
            EXPECT_TRUE(field.motor != nullptr && field.number == nullptr);
            ++motors;
        }
        for (std::size_t j = i + 1; j < kFields.size(); ++j) {
            const TField& other = kFields[j];
            EXPECT_NE(field.control, other.control);
            EXPECT_NE(field.option, other.option);
            EXPECT_TRUE(field.text != other.text) << other.control;
            if (field.number) {
                EXPECT_TRUE(field.number != other.number) << other.control;
            }
            if (field.motor) {
                EXPECT_TRUE(field.motor != other.motor) << other.control;
            }
        }
    }
    // The twelve of the original window, then the wind and each stage's
    // parachute area and opening delay, then the wind across the plane, the
    // rail's azimuth and the pad's latitude, longitude and altitude.
    EXPECT_EQ(numbers, 20);
    EXPECT_EQ(motors, 2);
}

TEST(Fields, DefaultTextsReadAsTheDefaultInputsInEitherNotation) {
    const TFlightInputs defaults;
    for (const char* separator : {",", ".", "٫"}) {
        const TFlightInputs read = ReadFlightInputs(DefaultFieldTexts(separator), false, separator);
        for (const TField& field : kFields) {
            if (field.kind == fkDecimal)  // bits: a pad's place not given is a NaN
                EXPECT_EQ(std::bit_cast<std::uint64_t>(read.*field.number),
                          std::bit_cast<std::uint64_t>(defaults.*field.number))
                    << field.control << " with '" << separator << "'";
            else
                EXPECT_EQ(read.*field.motor, defaults.*field.motor) << field.control;
        }
    }
}

// A parachute's area and its opening delay cannot be negative: the text is
// refused as it is read, naming the field, after the original twelve.
TEST(Fields, ANegativeParachuteIsRefusedNamingItsField) {
    struct TCase {
        std::string TFieldTexts::*text;
        const char* message;
    };
    for (const TCase& c : {
             TCase{&TFieldTexts::parachute1, "'-0,5' : la valeur de « Parachute Cx.S » ne peut pas être négative"},
             TCase{&TFieldTexts::deployDelay2,
                   "'-0,5' : la valeur de « Ouverture (étage 2) » ne peut pas être négative"},
         }) {
        TFieldTexts texts = DefaultFieldTexts(",");
        texts.*c.text = "-0,5";
        try {
            ReadFlightInputs(texts, false, ",");
            ADD_FAILURE() << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // An earlier field's refusal comes first.
        texts.cx2.assign(1, 'x');
        try {
            ReadFlightInputs(texts, false, ",");
            ADD_FAILURE() << "no refusal";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message().substr(0, 3), "'x'");
        }
    }
    // Zero is no parachute; a negative wind blows the other way.
    TFieldTexts texts = DefaultFieldTexts(",");
    texts.wind = "-7,5";
    EXPECT_EQ(ReadFlightInputs(texts, false, ",").wind, -7.5);
}

}  // namespace
