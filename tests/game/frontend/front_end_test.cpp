// The lobby's front-end pieces: the rating prompt's counts and its free respawn, the character
// carousel's steps, turn and voice lines, and the language flags.
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/preferences.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/frontend/character_select.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/frontend/languages_settings.h"
#include "game/frontend/rate_us_panel.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qs::game {
namespace {

struct Prompt {
    explicit Prompt(test::TestRuntime& t) {
        GameObject& o = t->scenes().Active().CreateObject("RateUsPanel");
        GameObject& text = t->scenes().Active().CreateObject("Description", &o.transform());
        description = &text.AddComponent<ui::Text>();
        panel = &o.AddComponent<RateUsPanel>();
        panel->_description = description;
        panel->linkOpener.program = "true";  // nothing is opened
        o.SetActive(false);
    }
    RateUsPanel* panel;
    ui::Text* description;
};

TEST(RateUsPanel, PromptsFromTheSecondVisitUntilThePlayerRates) {
    test::TestRuntime t;
    Prompt p(t);
    Preferences& prefs = t->prefs();
    p.panel->ShowRateUs();
    EXPECT_EQ(prefs.GetInt(RateUsPanel::OPEN_COUNT_KEY), 1);
    EXPECT_FALSE(p.panel->gameObject().activeSelf()) << "never on the first visit";
    for (int visit = 2; visit <= 4; ++visit) {
        p.panel->ShowRateUs();
        EXPECT_EQ(prefs.GetInt(RateUsPanel::OPEN_COUNT_KEY), visit);
        EXPECT_TRUE(p.panel->gameObject().activeSelf()) << "visit " << visit;
        EXPECT_EQ(p.description->text, "Do you like the game? Rate it in the store and get 1 free respawn!");
        p.panel->Later();
        EXPECT_FALSE(p.panel->gameObject().activeSelf());
        EXPECT_FALSE(prefs.HasKey(RateUsPanel::RATED_KEY)) << "later stores nothing";
    }
    p.panel->ShowRateUs();
    p.panel->RateApp();
    EXPECT_EQ(prefs.GetInt(RateUsPanel::RATED_KEY), 1);
    EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(prefs), RateUsPanel::ADD_COUNT);
    EXPECT_FALSE(p.panel->gameObject().activeSelf());
    p.panel->ShowRateUs();
    EXPECT_FALSE(p.panel->gameObject().activeSelf()) << "never again once rated";
    EXPECT_TRUE(t.log.Contains("store")) << "without a store link configured the log says so";
}

// A turntable of `models` models, each with an animator, and the carousel on a panel.
struct Carousel {
    Carousel(test::TestRuntime& t, int models) {
        Scene& scene = t->scenes().Active();
        GameObject& turntable = scene.CreateObject("Turntable");
        for (int i = 0; i < models; ++i) scene.CreateObject("Model" + std::to_string(i), &turntable.transform()).AddComponent<Animator>();
        GameObject& panel = scene.CreateObject("CharacterPanel");
        panel.BeginBuild();
        select = &panel.AddComponent<CharacterSelect>();
        audio = &panel.AddComponent<AudioSource>();
        select->charactersRoot = &turntable;
        select->buttonClick = MakeClip("click");
        select->navyPhrases = {MakeClip("navy")};
        select->piratePhrases = {MakeClip("pirate")};
        panel.EndBuild();
        root = &turntable.transform();
    }
    std::string LastSound() {
        auto played = audio->TakeOneShots();
        return played.empty() ? "" : played.back().first->name;
    }
    float Turn() const { return glm::degrees(glm::angle(root->localRotation())) * (glm::axis(root->localRotation()).y < 0 ? -1 : 1); }
    CharacterSelect* select;
    AudioSource* audio;
    Transform* root;
};

TEST(CharacterSelect, StepsWrapRoundTheModelsAndTheTurntableFollowsADegreeAFrame) {
    test::TestRuntime t;
    Carousel c(t, 5);
    t.Step();
    EXPECT_EQ(c.select->modelCount(), 5);
    c.select->PreviousCharacter();
    EXPECT_EQ(CharacterSelect::SelectedCharacter(*t), 4) << "from 0 back to the last";
    EXPECT_EQ(c.select->degrees, 40);
    c.select->NextCharacter();
    EXPECT_EQ(CharacterSelect::SelectedCharacter(*t), 0);
    t.Step(60);
    // Three presses of Right Arrow, a frame each: the target is -120 degrees, reached 120 frames
    // after the first press.
    auto& keys = t->Static<InputState>();
    for (int i = 0; i < 3; ++i) {
        keys.SetKey(Key::RightArrow, true);
        t.Step();
        keys.BeginFrame();
        keys.SetKey(Key::RightArrow, false);
    }
    EXPECT_EQ(c.select->degrees, -120);
    EXPECT_EQ(CharacterSelect::SelectedCharacter(*t), 3);
    t.Step(116);
    EXPECT_NEAR(c.Turn(), -119, 0.01f) << "not there yet";
    t.Step(1);
    EXPECT_NEAR(c.Turn(), -120, 0.01f);
}

TEST(CharacterSelect, TheFirstTwoModelsSpeakForTheNavyTheOthersForThePiratesOrClickWithoutLines) {
    test::TestRuntime t;
    Carousel c(t, 4);
    t.Step();
    c.LastSound();
    const char* expected[] = {"navy", "pirate", "pirate", "navy"};  // after each step: models 1, 2, 3, 0
    for (const char* sound : expected) {
        c.select->NextCharacter();
        EXPECT_EQ(c.LastSound(), sound) << CharacterSelect::SelectedCharacter(*t);
    }
    c.select->piratePhrases.clear();
    c.select->NextCharacter();  // model 1: navy
    c.select->NextCharacter();  // model 2: no pirate lines
    EXPECT_EQ(c.LastSound(), "click");
}

// The flags of English and Russian under a grid, from a flag template.
struct Flags {
    Flags(test::TestRuntime& t, std::vector<LocalizationElements> offered) {
        Runtime& r = *t;
        r.templates().Register("Flag", [](GameObject& o) {
            o.AddComponent<ui::RectTransform>();
            o.AddComponent<ui::Button>();
            auto& caption = o.scene().CreateObject("Caption", &o.transform()).AddComponent<ui::Text>();
            o.AddComponent<Flag>()._languageText = &caption;
        });
        GameObject& grid = r.scenes().Active().CreateObject("Grid");
        GameObject& panel = r.scenes().Active().CreateObject("Languages");
        panel.BeginBuild();
        settings = &panel.AddComponent<LanguagesSettings>();
        settings->_flagTemplate = "Flag";
        settings->_grid = &grid;
        settings->_localizationElements = std::move(offered);
        panel.EndBuild();
        r.Static<int>() = 0;
        changes = LanguagesSettings::OnLanguageChanged(r).Subscribe([&r] { ++r.Static<int>(); });
    }
    std::vector<bool> Pressed() const {
        std::vector<bool> out;
        for (const auto& f : settings->flags()) out.push_back(!f->button()->interactable());
        return out;
    }
    LanguagesSettings* settings;
    SubscriptionId changes;
};

const std::vector<LocalizationElements> BOTH{{"en", "English", "English"}, {"ru", "Russian", "Русский"}};

TEST(LanguagesSettings, TheFlagOfTheCurrentLanguageIsPressedAndAChoiceIsKeptAcrossARestart) {
    test::TempDir data;
    {
        test::TestRuntime t("game", data.str());
        Flags f(t, BOTH);
        t.Step();
        ASSERT_EQ(f.settings->flags().size(), 2u);
        EXPECT_EQ(f.settings->flags()[1]->_languageText->text, "Русский");
        EXPECT_EQ(f.Pressed(), (std::vector<bool>{true, false}));
        f.settings->SelectFlag(*f.settings->flags()[1]);
        EXPECT_EQ(Localization::Of(*t).currentLanguage(), "Russian");
        EXPECT_EQ(f.Pressed(), (std::vector<bool>{false, true}));
        const int before = t->Static<int>();
        f.settings->SelectFlag(*f.settings->flags()[1]);
        EXPECT_EQ(Localization::Of(*t).currentLanguage(), "Russian") << "the same choice changes nothing";
        EXPECT_GT(t->Static<int>(), before) << "and still raises the event";
        t->prefs().Save();
    }
    test::TestRuntime again("game", data.str());
    Flags f(again, BOTH);
    again.Step();
    EXPECT_EQ(f.Pressed(), (std::vector<bool>{false, true})) << "after a restart";
}

TEST(LanguagesSettings, WithTheCurrentLanguageNotOfferedNoFlagIsPressed) {
    test::TestRuntime t;
    Flags f(t, {{"ru", "Russian", "Русский"}});
    t.Step();
    EXPECT_EQ(f.Pressed(), (std::vector<bool>{false}));
    EXPECT_EQ(Localization::Of(*t).currentLanguage(), "English");
}

}  // namespace
}  // namespace qs::game
