// TextContractTest.cpp - the fixed texts other rooms rely on: codes, reference rows, caption pieces.
#include <gtest/gtest.h>

#include <string>

#include "panel/texts/LocalisedTexts.h"

namespace {

TEST(LanguageTable, CodesAndNamesInRowOrder) {
  const char* codes[] = {"EN", "FR", "DE", "ES", "IT", "PT"};
  const char* names[] = {"English", "Français", "Deutsch", "Español", "Italiano", "Português"};
  for (int32_t i = 0; i < qlui::kLanguageCount; ++i) {
    EXPECT_STREQ(qlui::kLangCodes[i], codes[i]);
    EXPECT_STREQ(qlui::langCode(i), codes[i]);
    EXPECT_STREQ(qlui::kLangNames[i], names[i]);
    EXPECT_STREQ(qlui::langName(i), names[i]);
  }
}

// The tour and welcome cards keep English literals of their own for these; they must agree.
TEST(TourButtons, EnglishCaptionsMatchTheCardsLiterals) {
  const char* english[] = {"Skip", "Take the tour", "Previous", "Next", "See everything", "Done"};
  for (int32_t i = 0; i < qlui::kTourButtonCount; ++i) EXPECT_STREQ(qlui::kTourBtn[0][i], english[i]);
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) EXPECT_STREQ(qlui::kWelcomeTitle[l], "Quillimore");
}

// Rows given word for word to the translators; the rest of each language is written to match them.
TEST(TourButtons, ReferenceRowsOfEachLanguage) {
  struct Row {
    int32_t language;
    const char* buttons[6];
    const char* welcome0;
  };
  const Row rows[] = {
      {1, {"Passer", "Démarrer le tour", "Précédent", "Suivant", "Voir tout", "Terminé"},
       "Un instrument qui se souvient de ce que vous jouez."},
      {2, {"Überspringen", "Tour starten", "Zurück", "Weiter", "Alles ansehen", "Fertig"},
       "Ein Instrument, das sich merkt, was Sie spielen."},
      {3, {"Omitir", "Empezar el recorrido", "Anterior", "Siguiente", "Ver todo", "Hecho"},
       "Un instrumento que recuerda lo que usted toca."},
      {4, {"Salta", "Inizia il tour", "Precedente", "Successivo", "Vedi tutto", "Fatto"},
       "Uno strumento che ricorda ciò che lei suona."},
      {5, {"Saltar", "Começar a visita", "Anterior", "Seguinte", "Ver tudo", "Concluído"},
       "Um instrumento que se lembra do que você toca."},
  };
  for (const Row& r : rows) {
    for (int32_t i = 0; i < qlui::kTourButtonCount; ++i)
      EXPECT_STREQ(qlui::tourButton(r.language, i), r.buttons[i]) << r.language << " button " << i;
    EXPECT_STREQ(qlui::welcomeLine(r.language, 0), r.welcome0) << r.language;
  }
}

// The keyboard strip keeps these English pieces as its own fallback literals.
TEST(KeyCaption, EnglishPiecesMatchTheStripsLiterals) {
  const char* english[] = {"Hold two notes - ", "the interval is what gets carved",
                           " · higher on the key = harder · ", "drag while holding to lean on it"};
  for (int32_t k = 0; k < qlui::kKeyCaptionPieces; ++k)
    EXPECT_STREQ(qlui::kHints[0][qlui::kKeyCaptionFirst + k], english[k]);
}

// The pieces are drawn back to back: a translation that loses the spaces at a join runs two pieces
// together on screen.
TEST(KeyCaption, PiecesKeepTheirSpacesAtTheJoins) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    const std::string first = qlui::hintText(l, 33), second = qlui::hintText(l, 34);
    const std::string third = qlui::hintText(l, 35), fourth = qlui::hintText(l, 36);
    EXPECT_EQ(first.back(), ' ') << l;
    EXPECT_NE(second.front(), ' ') << l;
    EXPECT_NE(second.back(), ' ') << l;
    EXPECT_EQ(third.front(), ' ') << l;
    EXPECT_EQ(third.back(), ' ') << l;
    EXPECT_NE(fourth.front(), ' ') << l;
  }
}

TEST(ParamLabels, SharedDecayLabelAndEnglishOnly) {
  EXPECT_STREQ(qlui::paramLabel(6), "Decay");
  EXPECT_STREQ(qlui::paramLabel(11), "Decay");
  EXPECT_STREQ(qlui::paramLabel(0), "Imprint");
  EXPECT_STREQ(qlui::paramLabel(28), "Engrave");
}

}  // namespace
