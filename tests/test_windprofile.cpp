// Wind profiles from elsewhere: what reads, and what is refused with a
// message naming the file, the line and the field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/windprofile.h"

namespace {

// The input mixes CRLF and LF line endings, comment lines starting with '#', a blank line and
// spaces around values. Directions of -95 and 720.5 must come back unchanged, so they are not
// brought into a 0–360 range.
TEST(WindProfileFile, ReadsItsLevelsSkippingCommentsAndBlankLines) {
    const auto levels = ReadWindProfile(
        "# prévision du 16 décembre\r\naltitude,speed,direction\r\n0,3,250\n\n# au-dessus\n"
        " 300 , 6.5 , -95 \n1e3,12,720.5\n",
        "vent.csv");
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].altitude, 0.0);
    EXPECT_EQ(levels[0].speed, 3.0);
    EXPECT_EQ(levels[0].direction, 250.0);
    EXPECT_EQ(levels[1].direction, -95.0);
    // "1e3" must read as 1000, so exponent notation is accepted.
    EXPECT_EQ(levels[2].altitude, 1000.0);
    EXPECT_EQ(levels[2].direction, 720.5);
    // Written back, it reads to the same levels.
    const auto again = ReadWindProfile(WindProfileText(levels), "x");
    ASSERT_EQ(again.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].altitude, levels[i].altitude);
        EXPECT_EQ(again[i].speed, levels[i].speed);
        EXPECT_EQ(again[i].direction, levels[i].direction);
    }
}

// Line numbers in the messages count every line of the text, header and comment lines included.
TEST(WindProfileFile, WhatDoesNotReadIsRefusedNamingTheFileLineAndField) {
    struct TCase {
        const char* text;
        const char* message;
    };
    // "1,5" in quotes is split at its comma into four fields, so quoting is refused as a wrong
    // count. 1.5e999 overflows and is called not a number. An empty direction shows as empty
    // quotes. Equal altitudes are refused like falling ones.
    const TCase cases[] = {
        {"", "Profil de vent « v.csv » : le fichier est vide (il faut la ligne « "
             "altitude,speed,direction » puis un niveau par ligne)"},
        {"altitude,speed,direction\n", "Profil de vent « v.csv » : aucun niveau après l'en-tête"},
        {"altitude;speed;direction\n0;1;2\n",
         "Profil de vent « v.csv », ligne 1 : la première ligne doit être « "
         "altitude,speed,direction », pas « altitude;speed;direction »"},
        {"altitude,speed,direction\n0,1\n",
         "Profil de vent « v.csv », ligne 2 : trois valeurs séparées par des virgules sont "
         "attendues (altitude, vitesse, direction)"},
        {"altitude,speed,direction\n0,1,2,3\n",
         "Profil de vent « v.csv », ligne 2 : trois valeurs séparées par des virgules sont "
         "attendues (altitude, vitesse, direction)"},
        {"altitude,speed,direction\n0,1,2\n10,3,nord\n",
         "Profil de vent « v.csv », ligne 3 : la direction « nord » n'est pas un nombre (avec un "
         "point décimal)"},
        {"altitude,speed,direction\n0,\"1,5\",2\n",
         "Profil de vent « v.csv », ligne 2 : trois valeurs séparées par des virgules sont "
         "attendues (altitude, vitesse, direction)"},
        {"altitude,speed,direction\n0,1.5e999,2\n",
         "Profil de vent « v.csv », ligne 2 : la vitesse « 1.5e999 » n'est pas un nombre (avec "
         "un point décimal)"},
        {"altitude,speed,direction\n0,-1,2\n",
         "Profil de vent « v.csv », ligne 2 : la vitesse « -1 » est négative"},
        {"altitude,speed,direction\n100,1,2\n# plus bas\n50,1,2\n",
         "Profil de vent « v.csv », ligne 4 : l'altitude « 50 » ne dépasse pas celle de la ligne "
         "d'avant : les altitudes doivent croître strictement"},
        {"altitude,speed,direction\n100,1,2\n100,1,2\n",
         "Profil de vent « v.csv », ligne 3 : l'altitude « 100 » ne dépasse pas celle de la ligne "
         "d'avant : les altitudes doivent croître strictement"},
        {"altitude,speed,direction\n0,1,\n",
         "Profil de vent « v.csv », ligne 2 : la direction «  » n'est pas un nombre (avec un "
         "point décimal)"},
    };
    // A case that reads without throwing is a failure. An exception of any other type escapes the
    // loop and fails the whole test.
    for (const TCase& c : cases) {
        try {
            ReadWindProfile(c.text, "v.csv");
            ADD_FAILURE() << "read: " << c.text;
        } catch (const EProfileRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(WindProfileFile, ItsSizeIsBounded) {
    std::string text = "altitude,speed,direction\n";
    for (std::size_t i = 0; i <= kProfileMaxLevels; ++i) text += std::to_string(i) + ",1,2\n";
    try {
        ReadWindProfile(text, "long.csv");
        ADD_FAILURE();
    } catch (const EProfileRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Profil de vent « long.csv », ligne 1002 : plus de 1000 niveaux");
    }
    try {
        // /dev/zero never ends, so this only passes if reading a file is cut off and refused. Only
        // the opening of the message, which names the path, is checked.
        ReadWindProfileFile("/dev/zero");
        ADD_FAILURE();
    } catch (const EProfileRefused& e) {
        EXPECT_NE(std::string(e.what()).find("Impossible de lire le profil de vent « /dev/zero »"),
                  std::string::npos)
            << e.what();
    }
    // ProfileProblem checks levels already parsed, numbering them from 1. It returns an empty
    // string when nothing is wrong. A zero speed and a direction of 400 pass.
    EXPECT_EQ(ProfileProblem({{0, 1, 2}, {0, 1, 2}}),
              "niveau 2 : les altitudes doivent croître strictement d'un niveau au suivant");
    EXPECT_EQ(ProfileProblem({{0, -1, 2}}), "niveau 1 : la vitesse doit être un nombre positif ou nul");
    EXPECT_EQ(ProfileProblem({{0, 1, 2}, {5, 0, 400}}), "");
}

}  // namespace
