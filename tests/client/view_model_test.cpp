// The first-person arm's pose rules: a blow winds up and strikes across, a shot kicks back and
// settles, the bow is held drawn and lets go on a shot, a new item rises into view.
#include "client/models/view_model.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace qs::client {
namespace {

glm::vec3 Along(const ViewPose& p) { return p.item * glm::vec3(0, 0, 1); }  // where the held model points

TEST(ViewModel, ABlowWindsUpThenStrikesAcrossAndComesBack) {
    ViewState s;
    s.kind = HeldKind::OneHanded;
    const ViewPose rest = ViewModel::PoseFor(s);
    EXPECT_GT(Along(rest).y, 0.5f) << "the blade is raised";
    s.attack = 0.25f;
    const ViewPose windUp = ViewModel::PoseFor(s);
    EXPECT_GT(Along(windUp).y, Along(rest).y) << "drawn back before the blow";
    s.attack = 0.5f;
    const ViewPose strike = ViewModel::PoseFor(s);
    EXPECT_LT(Along(strike).y, 0.0f) << "swung down";
    EXPECT_LT(strike.hand.x, rest.hand.x) << "and across toward the middle";
    s.attack = 1.0f;
    EXPECT_LT(glm::length(ViewModel::PoseFor(s).hand - rest.hand), 1e-3f) << "back where it was";
}

TEST(ViewModel, AShotKicksTheWeaponBackAndUpAndItSettles) {
    for (HeldKind kind : {HeldKind::Pistol, HeldKind::Musket}) {
        ViewState s;
        s.kind = kind;
        const ViewPose rest = ViewModel::PoseFor(s);
        EXPECT_GT(Along(rest).z, 0.99f) << "levelled at the crosshair";
        s.attack = 0.05f;
        const ViewPose kicked = ViewModel::PoseFor(s);
        EXPECT_LT(kicked.hand.z, rest.hand.z - 0.03f);
        EXPECT_GT(Along(kicked).y, Along(rest).y + 0.2f);
        s.attack = 0.9f;
        EXPECT_LT(glm::length(ViewModel::PoseFor(s).hand - rest.hand), 0.01f);
    }
}

TEST(ViewModel, TheBowIsHeldDrawnAndLetsGoOnAShot) {
    ViewState s;
    s.kind = HeldKind::Bow;
    const ViewPose held = ViewModel::PoseFor(s);
    EXPECT_GT(held.bowDraw, 0.8f);
    EXPECT_TRUE(held.arrowOnString);
    s.attack = 0.12f;
    const ViewPose loosed = ViewModel::PoseFor(s);
    EXPECT_LT(loosed.bowDraw, 0.1f);
    EXPECT_FALSE(loosed.arrowOnString) << "the arrow has flown";
    s.attack = 0.6f;
    const ViewPose nocking = ViewModel::PoseFor(s);
    EXPECT_TRUE(nocking.arrowOnString);
    EXPECT_LT(nocking.bowDraw, held.bowDraw) << "drawing the next one";
}

TEST(ViewModel, ANewItemRisesIntoViewAndWalkingBobsIt) {
    ViewState s;
    const ViewPose held = ViewModel::PoseFor(s);
    s.raise = 0;
    EXPECT_LT(ViewModel::PoseFor(s).hand.y, held.hand.y - 0.3f);
    s.raise = 1;
    s.speed = 5;
    s.walkPhase = 0;
    const ViewPose a = ViewModel::PoseFor(s);
    s.walkPhase = 1.57f;
    EXPECT_GT(glm::length(ViewModel::PoseFor(s).hand - a.hand), 0.01f);
}

}  // namespace
}  // namespace qs::client
