// The table of fields: every text and every input it names once, each with
// the kind its member holds.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "inputs/fields.h"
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
    EXPECT_EQ(numbers, 10);
    EXPECT_EQ(motors, 2);
}

TEST(Fields, DefaultTextsReadAsTheDefaultInputsInEitherNotation) {
    const TFlightInputs defaults;
    for (const char* separator : {",", ".", "٫"}) {
        const TFlightInputs read = ReadFlightInputs(DefaultFieldTexts(separator), false, separator);
        for (const TField& field : kFields) {
            if (field.kind == fkDecimal)
                EXPECT_EQ(read.*field.number, defaults.*field.number)
                    << field.control << " with '" << separator << "'";
            else
                EXPECT_EQ(read.*field.motor, defaults.*field.motor) << field.control;
        }
    }
}

}  // namespace
