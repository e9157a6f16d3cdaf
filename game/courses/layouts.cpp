// Each course is a list of steps, run in order after the border fences.
// Coordinates are whole world pixels, exact in f32; the fractional values
// (drags, hesitations, pushes, speeds) are f32 literals. Rectangles are
// (x, y, w, h) from the top-left corner; fences are segments.
#include "game/courses/layouts.h"

#include <iterator>
#include <span>

#include "game/courses/layout_primitives.h"
#include "game/world/world_model.h"

namespace {

// Selects the primitive that run_step calls, and so which of the shared Step fields carry meaning.
// The switch in run_step has no default, so a new kind without its own case would silently add
// nothing to the world.
enum class Piece : uint8_t {
    fence,
    hurdle,
    gate,
    plate,
    obstacle,
    water,
    cart,
    surface,
    slope,
    goal,
    flock,
    flock_with_temper,
    dog,
};

// One primitive call. The four geometry values are a rectangle or a
// segment's two ends; the rest are the primitive's other arguments.
struct Step {
    Piece piece;
    // For a fence, hurdle or gate, w and h hold the second end point, not a size: fence(760, 110,
    // 760, 340) stores w 760 and h 340. Flock and dog steps leave both at 0.
    float x, y, w, h;
    float f1, f2, f3;  // cart lo, hi, speed; surface drag, hesitation; slope push; goal margin
    // The meaning of a slot depends on the piece: a goal keeps its kind in i1 and its tag in i2,
    // while a flock keeps its tag in i3.
    int32_t i1, i2, i3, i4, i5;  // plate / kind / slide; flock cols, count, tag, temper, every
};

// The builders fill Step by position, thirteen values in declaration order. Inserting or moving a
// field shifts the later values here and in the other builders, often without a compile error
// because neighbouring fields share a type.
constexpr Step fence(float x1, float y1, float x2, float y2) {
    return {Piece::fence, x1, y1, x2, y2, 0, 0, 0, 0, 0, 0, 0, 0};
}
constexpr Step hurdle(float x1, float y1, float x2, float y2) {
    return {Piece::hurdle, x1, y1, x2, y2, 0, 0, 0, 0, 0, 0, 0, 0};
}
// The plate number counts the plate steps of the same course from 0, in list order. A gate may
// stand before its plate in the list, because the step holds just the number.
constexpr Step gate(float x1, float y1, float x2, float y2, int32_t plate) {
    return {Piece::gate, x1, y1, x2, y2, 0, 0, 0, plate, 0, 0, 0, 0};
}
constexpr Step plate(float x, float y, float w, float h) {
    return {Piece::plate, x, y, w, h, 0, 0, 0, 0, 0, 0, 0, 0};
}
// Takes the kind first, unlike add_obstacle, which takes it last; run_step restores that order
// from i1.
constexpr Step block(int32_t kind, float x, float y, float w, float h) {
    return {Piece::obstacle, x, y, w, h, 0, 0, 0, kind, 0, 0, 0, 0};
}
constexpr Step water(float x, float y, float w, float h) {
    return {Piece::water, x, y, w, h, 0, 0, 0, 0, 0, 0, 0, 0};
}
// lo and hi bound the coordinate that moves, here x. A range of 1000 to 1400 at 1.6 px per tick
// takes 400 / 1.6 = 250 ticks from end to end.
constexpr Step cart_x(float x, float y, float w, float h, float lo, float hi, float speed) {
    return {Piece::cart, x, y, w, h, lo, hi, speed, kCartSlideX, 0, 0, 0, 0};
}
// Here lo and hi bound y, and the cart's own height comes on top of hi. With height 110 and hi
// 528, the bottom edge gets as far as 638.
constexpr Step cart_y(float x, float y, float w, float h, float lo, float hi, float speed) {
    return {Piece::cart, x, y, w, h, lo, hi, speed, kCartSlideY, 0, 0, 0, 0};
}
constexpr Step surface(float x, float y, float w, float h, float drag, float hesitation) {
    return {Piece::surface, x, y, w, h, drag, hesitation, 0, 0, 0, 0, 0, 0};
}
constexpr Step slope(float x, float y, float w, float h, float push_x, float push_y) {
    return {Piece::slope, x, y, w, h, push_x, push_y, 0, 0, 0, 0, 0, 0};
}
constexpr Step goal(int32_t kind, float x, float y, float w, float h, int32_t tag, float margin) {
    return {Piece::goal, x, y, w, h, margin, 0, 0, kind, tag, 0, 0, 0};
}
// In the tables below pens carry tag 0, barns 1 and pastures 2, and a flock with the same tag
// stands in the same course.
constexpr Step pen(float x, float y, float w, float h, int32_t tag, float margin) {
    return goal(GoalKind::pen, x, y, w, h, tag, margin);
}
constexpr Step barn(float x, float y, float w, float h, int32_t tag, float margin) {
    return goal(GoalKind::barn, x, y, w, h, tag, margin);
}
constexpr Step pasture(float x, float y, float w, float h, int32_t tag, float margin) {
    return goal(GoalKind::pasture, x, y, w, h, tag, margin);
}
// run_step reads i1 to i3 for this piece, so the temper 0 and interval 1 stored here have no
// effect.
constexpr Step flock(float x, float y, int32_t cols, int32_t count, int32_t tag) {
    return {Piece::flock, x, y, 0, 0, 0, 0, 0, cols, count, tag, 0, 1};
}
// Chosen over the shorter flock by the number of arguments. Both temper and interval must be
// given, since neither has a default.
constexpr Step flock(float x, float y, int32_t cols, int32_t count, int32_t tag, int32_t temper,
                     int32_t every) {
    return {Piece::flock_with_temper, x, y, 0, 0, 0, 0, 0, cols, count, tag, temper, every};
}
constexpr Step dog(float x, float y) {
    return {Piece::dog, x, y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

constexpr int32_t kRam = Temper::ram;
constexpr int32_t kStubborn = Temper::stubborn;
constexpr int32_t kSkittish = Temper::skittish;

// Chapter 1: one pen, the basics.
constexpr Step kCourse0[] = {
    fence(760, 110, 760, 340),
    pen(1432, 540, 150, 156, 0, 44),
    flock(200, 300, 6, 12, 0),
    dog(90, 140),
};
// The two fences on x 800 leave an opening of 110 px, from y 470 to 580.
constexpr Step kCourse1[] = {
    fence(800, 110, 800, 470),
    fence(800, 580, 800, 696),
    block(1, 1120, 330, 72, 72),
    pen(1432, 110, 150, 156, 0, 44),
    flock(220, 300, 8, 16, 0),
    dog(80, 150),
};
// The gate shares its end points with both fences and so fills the opening exactly; moving one of
// the three means moving its neighbour. The plate at x 560 lies on the flock's side of the gate.
constexpr Step kCourse2[] = {
    fence(780, 110, 780, 360),
    fence(780, 470, 780, 696),
    gate(780, 360, 780, 470, 0),
    plate(560, 540, 64, 64),
    pen(1432, 540, 150, 156, 0, 44),
    flock(160, 300, 5, 20, 0),
    dog(90, 135),
};
// Hurdles extend both fences, so sheep get a low opening below y 570 at the first line and a high
// one above y 250 at the second, while the dog can jump straight through.
constexpr Step kCourse3[] = {
    fence(520, 300, 520, 570),
    fence(960, 250, 960, 560),
    hurdle(520, 110, 520, 300),
    hurdle(960, 560, 960, 696),
    pen(1432, 540, 150, 156, 0, 44),
    flock(100, 400, 6, 24, 0),
    dog(330, 150),
};
// The slowing surface spans y 620 to 876 and crosses x 1000, so it covers the way round the lower
// end of the first fence. The second fence is then passed at its upper end, above y 270.
constexpr Step kCourse4[] = {
    fence(1000, 110, 1000, 620),
    fence(1500, 270, 1500, 876),
    surface(760, 620, 600, 256, 0.62f, 0.09f),
    pen(1832, 674, 150, 156, 0, 44),
    flock(170, 180, 7, 28, 0),
    dog(120, 700),
};

// Chapter 2: obstacles, water, slopes and plates.
constexpr Step kCourse5[] = {
    block(1, 610, 230, 60, 60),
    block(2, 610, 450, 60, 60),
    block(3, 610, 670, 60, 60),
    block(1, 870, 120, 60, 60),
    block(2, 870, 340, 60, 60),
    block(3, 870, 560, 60, 60),
    block(1, 870, 770, 60, 60),
    block(2, 1130, 230, 60, 60),
    block(3, 1130, 450, 60, 60),
    block(1, 1130, 670, 60, 60),
    block(2, 1390, 120, 60, 60),
    block(3, 1390, 340, 60, 60),
    block(1, 1390, 560, 60, 60),
    block(2, 1390, 770, 60, 60),
    pen(1812, 110, 170, 156, 0, 44),
    flock(140, 640, 8, 32, 0),
    dog(120, 300),
};
// The two pools cover x 760 to 850 and leave a dry crossing of 130 px between y 300 and 430.
constexpr Step kCourse6[] = {
    fence(1300, 110, 1300, 640),
    water(760, 112, 90, 188),
    water(760, 430, 90, 446),
    pen(1812, 720, 170, 156, 0, 44),
    flock(200, 400, 6, 36, 0),
    dog(90, 150),
};
// A funnel in three stages: the lane is 370 px wide, then 230, then 130. The stages do not join,
// so side openings of 70 px remain at x 1100 and 50 px at x 1500.
constexpr Step kCourse7[] = {
    fence(400, 330, 1100, 330),
    fence(400, 700, 1100, 700),
    fence(1100, 400, 1500, 400),
    fence(1100, 630, 1500, 630),
    fence(1500, 450, 1900, 450),
    fence(1500, 580, 1900, 580),
    pen(2012, 438, 170, 156, 0, 44),
    flock(120, 420, 6, 40, 0),
    dog(150, 130),
};
// y grows downward, so the push of -0.2 drives sheep up, away from the pen's height at y 720. The
// surface lies wholly inside the slope, which means both apply there.
constexpr Step kCourse8[] = {
    fence(900, 110, 900, 380),
    fence(900, 560, 900, 936),
    fence(1500, 110, 1500, 300),
    fence(1500, 640, 1500, 936),
    block(2, 1140, 470, 70, 60),
    surface(1000, 380, 400, 200, 0.68f, 0.06f),
    slope(920, 300, 560, 400, 0.0f, -0.2f),
    pen(2012, 720, 170, 156, 0, 44),
    flock(150, 250, 8, 44, 0),
    dog(120, 800),
};
// Plate 0 stands before the first gate and plate 1 between the two gates. Swapping the two plate
// steps would put the first gate's plate behind that gate.
constexpr Step kCourse9[] = {
    fence(1000, 110, 1000, 340),
    fence(1000, 600, 1000, 936),
    fence(1700, 300, 1700, 936),
    gate(1000, 340, 1000, 600, 0),
    gate(1700, 110, 1700, 300, 1),
    plate(760, 760, 64, 64),
    plate(1420, 500, 64, 64),
    pen(2232, 170, 150, 156, 0, 44),
    flock(120, 700, 8, 48, 0),
    dog(120, 130),
};

// Chapter 3: two goals, rams and carts.
constexpr Step kCourse10[] = {
    fence(1300, 110, 1300, 390),
    fence(1300, 510, 1300, 876),
    block(1, 1560, 410, 80, 80),
    pen(1832, 110, 150, 156, 0, 44),
    barn(1832, 720, 150, 156, 1, 44),
    flock(130, 640, 5, 20, 0, kRam, 5),
    flock(130, 130, 5, 20, 1, kRam, 5),
    dog(160, 430),
};
// Both flocks start above the long hurdle and the barn lies below it, so the sheep with tag 1 have
// to go round one of its ends, at x 560 or x 1740.
constexpr Step kCourse11[] = {
    hurdle(560, 470, 1740, 470),
    block(2, 1000, 250, 60, 60),
    block(3, 1350, 330, 60, 60),
    surface(900, 520, 520, 356, 0.66f, 0.07f),
    pen(1832, 110, 150, 156, 0, 44),
    barn(1832, 720, 150, 156, 1, 44),
    flock(130, 140, 4, 22, 0),
    flock(300, 140, 4, 22, 1),
    dog(200, 700),
};
// The cart, 80 px high, slides through the lower opening at y 585 to 665. The opening runs from
// 560 to 690, which leaves 25 px free on either side of the cart.
constexpr Step kCourse12[] = {
    fence(1200, 110, 1200, 200),
    fence(1200, 330, 1200, 560),
    fence(1200, 690, 1200, 876),
    cart_x(1100, 585, 80, 80, 1000, 1400, 1.6f),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 720, 150, 156, 1, 44),
    flock(140, 150, 5, 20, 0),
    flock(140, 620, 5, 20, 1),
    dog(100, 420),
};
// Past the opening on x 1000 the fence along y 450 parts the way to the pen from the way to the
// barn, and the surface slows the barn side.
constexpr Step kCourse13[] = {
    fence(1000, 110, 1000, 330),
    fence(1000, 570, 1000, 876),
    fence(1250, 450, 1720, 450),
    block(1, 1120, 400, 60, 60),
    surface(1250, 470, 480, 406, 0.62f, 0.09f),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 720, 150, 156, 1, 44),
    flock(130, 330, 5, 24, 0),
    flock(130, 500, 5, 24, 1),
    dog(400, 130),
};
// A winding route: below y 700 at the first fence, above y 260 at the second and below y 700 again
// at the third.
constexpr Step kCourse14[] = {
    fence(600, 110, 600, 700),
    fence(1000, 260, 1000, 936),
    fence(1400, 110, 1400, 700),
    block(2, 1700, 420, 70, 90),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 780, 150, 156, 1, 44),
    flock(130, 130, 5, 26, 0, kRam, 8),
    flock(130, 560, 5, 26, 1, kRam, 8),
    dog(400, 430),
};

// Chapter 4: tall fields, stubborn and skittish sheep.
constexpr Step kCourse15[] = {
    fence(18, 430, 800, 430),
    fence(1100, 430, 1350, 430),
    fence(350, 760, 1682, 760),
    fence(18, 1060, 1350, 1060),
    hurdle(800, 430, 1100, 430),
    pen(1532, 1064, 150, 156, 0, 44),
    barn(1532, 1220, 150, 156, 1, 44),
    flock(130, 140, 7, 28, 0),
    flock(400, 140, 7, 28, 1),
    dog(900, 250),
};
// The pen ends at 1164 + 156 = 1320, where the barn begins, so the two share an edge. Changing the
// height or y of one opens a gap or an overlap.
constexpr Step kCourse16[] = {
    fence(800, 110, 800, 1150),
    fence(1250, 350, 1250, 1476),
    pen(1632, 1164, 150, 156, 0, 44),
    barn(1632, 1320, 150, 156, 1, 44),
    flock(130, 150, 7, 28, 0, kStubborn, 4),
    flock(420, 150, 7, 32, 1, kStubborn, 4),
    dog(600, 700),
};
// Each cart is 100 px wide in an opening of 160 px, leaving 30 px on either side. Both travel 250
// px, but at 1.6 and 1.4 px per tick that takes about 156 and 179 ticks, so they drift out of
// step.
constexpr Step kCourse17[] = {
    fence(18, 600, 300, 600),
    fence(460, 600, 1682, 600),
    fence(18, 1000, 1200, 1000),
    fence(1360, 1000, 1682, 1000),
    cart_y(330, 470, 100, 44, 470, 720, 1.6f),
    cart_y(1230, 880, 100, 44, 880, 1130, 1.4f),
    pen(1532, 1110, 150, 156, 0, 44),
    barn(1532, 1266, 150, 156, 1, 44),
    flock(130, 150, 6, 32, 0),
    flock(700, 150, 6, 32, 1),
    dog(1300, 400),
};
// The first fence is open at its right end and the second at its left, so the flocks cross the
// middle lane from right to left. A surface lies in that lane and another in the lane below.
constexpr Step kCourse18[] = {
    fence(18, 500, 1300, 500),
    fence(480, 1000, 1782, 1000),
    block(1, 1000, 240, 70, 70),
    block(2, 700, 800, 70, 70),
    surface(500, 520, 800, 460, 0.66f, 0.07f),
    surface(500, 1020, 800, 300, 0.66f, 0.07f),
    pen(1632, 1110, 150, 156, 0, 44),
    barn(1632, 1266, 150, 156, 1, 44),
    flock(130, 140, 7, 35, 0, kSkittish, 5),
    flock(130, 330, 7, 35, 1, kSkittish, 5),
    dog(1500, 700),
};
// After the right-hand end of the first fence, the way down is the opening from x 1000 to 1160,
// which the cart crosses with 30 px to spare on either side.
constexpr Step kCourse19[] = {
    fence(18, 500, 1500, 500),
    fence(18, 900, 1000, 900),
    fence(1160, 900, 1982, 900),
    block(1, 600, 650, 80, 80),
    block(2, 1300, 700, 80, 80),
    cart_y(1030, 790, 100, 44, 790, 1040, 1.6f),
    surface(500, 1000, 900, 476, 0.66f, 0.07f),
    pen(1832, 1110, 150, 156, 0, 44),
    barn(1832, 1266, 150, 156, 1, 44),
    flock(130, 150, 8, 40, 0),
    flock(500, 150, 8, 40, 1),
    dog(1300, 300),
};

// Chapter 5: three goals with a pasture.
constexpr Step kCourse20[] = {
    fence(900, 600, 1120, 600),
    fence(1280, 600, 1500, 600),
    fence(900, 600, 900, 876),
    fence(1500, 600, 1500, 876),
    block(1, 1050, 300, 70, 70),
    block(2, 1350, 380, 70, 70),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 720, 150, 156, 1, 44),
    pasture(960, 680, 480, 170, 2, 0),
    flock(130, 150, 6, 24, 0, kStubborn, 6),
    flock(380, 150, 6, 24, 1),
    flock(630, 150, 6, 24, 2),
    dog(150, 600),
};
// The three openings on x 1200 are 100 px each, and the gate closes the middle one. From top to
// bottom the flocks are tagged 0, 2, 1, the same order as pen, pasture and barn.
constexpr Step kCourse21[] = {
    fence(1200, 110, 1200, 260),
    fence(1200, 360, 1200, 520),
    fence(1200, 620, 1200, 780),
    fence(1200, 880, 1200, 936),
    gate(1200, 520, 1200, 620, 0),
    plate(1000, 460, 64, 64),
    block(1, 950, 300, 60, 60),
    block(2, 950, 640, 60, 60),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 780, 150, 156, 1, 44),
    pasture(1560, 430, 330, 180, 2, 0),
    flock(130, 150, 6, 26, 0),
    flock(130, 400, 6, 26, 2),
    flock(130, 650, 6, 26, 1),
    dog(500, 500),
};
// The flocks start at the bottom and the pen is at the top. The slope covers y 430 to 430 + 670 =
// 1100, from the first fence on their way to the last, and pushes down against the climb.
constexpr Step kCourse22[] = {
    fence(18, 1100, 1350, 1100),
    fence(350, 760, 1682, 760),
    fence(18, 430, 1350, 430),
    block(1, 700, 900, 70, 70),
    block(2, 900, 560, 70, 70),
    slope(18, 430, 1664, 670, 0.0f, 0.2f),
    pen(1532, 110, 150, 156, 0, 44),
    barn(1532, 1320, 150, 156, 1, 44),
    pasture(1000, 850, 400, 150, 2, 0),
    flock(130, 1180, 7, 28, 0),
    flock(400, 1180, 7, 28, 1),
    flock(670, 1180, 7, 28, 2),
    dog(1200, 600),
};
// The tags need different numbers of gates: the pen lies above both, the pasture behind gate 0 and
// the barn behind gates 0 and 1. Each plate is on the near side of its gate.
constexpr Step kCourse23[] = {
    fence(18, 450, 300, 450),
    fence(460, 450, 1982, 450),
    fence(18, 800, 1500, 800),
    fence(1660, 800, 1982, 800),
    gate(300, 450, 460, 450, 0),
    gate(1500, 800, 1660, 800, 1),
    plate(560, 340, 64, 64),
    plate(1500, 600, 64, 64),
    block(1, 700, 620, 80, 80),
    pen(1832, 110, 150, 156, 0, 44),
    barn(1832, 1020, 150, 156, 1, 44),
    pasture(1000, 520, 400, 200, 2, 0),
    flock(130, 150, 6, 30, 0),
    flock(400, 150, 6, 30, 1),
    flock(670, 150, 6, 30, 2),
    dog(1200, 300),
};
// The pasture lies between the first and second fences, so tag 2 passes one line while tags 0 and
// 1 wind through all three. The surface fills much of the stretch between the second and third.
constexpr Step kCourse24[] = {
    fence(600, 110, 600, 700),
    fence(1100, 260, 1100, 976),
    fence(1600, 110, 1600, 700),
    block(1, 1850, 450, 80, 90),
    surface(1150, 300, 400, 400, 0.66f, 0.07f),
    pen(2232, 110, 150, 156, 0, 44),
    barn(2232, 820, 150, 156, 1, 44),
    pasture(700, 780, 340, 150, 2, 0),
    flock(60, 150, 6, 32, 0),
    flock(320, 150, 6, 32, 1, kSkittish, 3),
    flock(60, 400, 6, 32, 2),
    dog(450, 650),
};

// Chapter 6: the big flocks.
constexpr Step kCourse25[] = {
    fence(800, 110, 800, 330),
    fence(800, 430, 800, 936),
    block(1, 980, 230, 60, 60),
    block(1, 980, 640, 60, 60),
    block(1, 1100, 430, 60, 60),
    block(1, 1220, 230, 60, 60),
    block(1, 1220, 640, 60, 60),
    surface(1300, 300, 400, 400, 0.64f, 0.08f),
    pen(2232, 110, 150, 156, 0, 44),
    barn(2232, 780, 150, 156, 1, 44),
    pasture(1780, 380, 340, 180, 2, 0),
    flock(120, 150, 8, 34, 0, kRam, 8),
    flock(120, 400, 8, 33, 1, kStubborn, 4),
    flock(120, 650, 8, 33, 2, kRam, 8),
    dog(560, 500),
};
// Five of the fences form a closed yard, x 700 to 1200 and y 560 to 900, with the gate filling the
// gap in its top side. The pasture is inside and the plate outside, so tag 2 depends on that gate.
constexpr Step kCourse26[] = {
    fence(18, 450, 1450, 450),
    fence(700, 560, 900, 560),
    fence(1040, 560, 1200, 560),
    fence(700, 560, 700, 900),
    fence(1200, 560, 1200, 900),
    fence(700, 900, 1200, 900),
    fence(450, 1000, 1882, 1000),
    gate(900, 560, 1040, 560, 0),
    plate(1330, 600, 64, 64),
    block(1, 1500, 700, 80, 80),
    block(2, 300, 700, 80, 80),
    pen(1732, 1164, 150, 156, 0, 44),
    barn(1732, 1320, 150, 156, 1, 44),
    pasture(750, 720, 400, 150, 2, 0),
    flock(100, 150, 7, 40, 0),
    flock(380, 150, 7, 40, 1, kStubborn, 5),
    flock(660, 150, 7, 40, 2),
    dog(1700, 650),
};
// The cart patrols the corridor that holds the pasture. Its top edge goes from 412 to 528 and its
// bottom edge to 638, which keeps it 12 px clear of the fences at y 400 and 650.
constexpr Step kCourse27[] = {
    fence(700, 110, 700, 400),
    fence(700, 600, 700, 976),
    fence(1400, 400, 2100, 400),
    fence(1400, 650, 2100, 650),
    block(1, 950, 250, 60, 60),
    block(2, 950, 700, 60, 60),
    block(3, 1100, 480, 60, 60),
    cart_y(1500, 420, 50, 110, 412, 528, 1.6f),
    surface(1450, 660, 650, 316, 0.66f, 0.07f),
    pen(2432, 110, 150, 156, 0, 44),
    barn(2432, 820, 150, 156, 1, 44),
    pasture(1700, 440, 360, 170, 2, 0),
    flock(100, 150, 8, 46, 0),
    flock(100, 400, 8, 47, 1),
    flock(100, 650, 8, 47, 2),
    dog(500, 500),
};
// Blocks of four columns keep three flocks side by side left of the first fence at x 600. The
// pasture lies before gate 1, so tag 2 needs gate 0 alone.
constexpr Step kCourse28[] = {
    fence(600, 110, 600, 500),
    fence(600, 640, 600, 1276),
    fence(1200, 110, 1200, 900),
    fence(1200, 1040, 1200, 1276),
    fence(1800, 110, 1800, 300),
    fence(1800, 440, 1800, 1276),
    gate(600, 500, 600, 640, 0),
    gate(1800, 300, 1800, 440, 1),
    plate(400, 760, 64, 64),
    plate(1500, 400, 64, 64),
    block(1, 900, 300, 70, 70),
    block(2, 1500, 700, 70, 70),
    pen(2032, 110, 150, 156, 0, 44),
    barn(2032, 1120, 150, 156, 1, 44),
    pasture(1250, 1000, 480, 200, 2, 0),
    flock(50, 150, 4, 54, 0),
    flock(210, 150, 4, 53, 1),
    flock(370, 150, 4, 53, 2),
    dog(300, 900),
};
// 60 + 70 + 70 = 200 sheep, the largest total of the 30 courses, so a lower number of sheep slots
// would cut this one first. The cart slides through the opening at y 1050 to 1190 on the way to
// the pen and barn.
constexpr Step kCourse29[] = {
    fence(18, 480, 2000, 480),
    fence(600, 900, 2582, 900),
    fence(1300, 900, 1300, 1050),
    fence(1300, 1190, 1300, 1376),
    block(1, 1400, 200, 60, 60),
    block(1, 1550, 340, 60, 60),
    block(1, 1700, 200, 60, 60),
    block(1, 1850, 340, 60, 60),
    block(1, 2000, 200, 60, 60),
    cart_x(1150, 1085, 80, 80, 1050, 1300, 1.6f),
    surface(1400, 1000, 600, 376, 0.66f, 0.07f),
    pen(2432, 1064, 150, 156, 0, 44),
    barn(2432, 1220, 150, 156, 1, 44),
    pasture(900, 600, 500, 200, 2, 0),
    flock(100, 150, 10, 60, 0, kStubborn, 6),
    flock(500, 150, 10, 70, 1, kSkittish, 7),
    flock(900, 150, 10, 70, 2, kRam, 7),
    dog(2300, 300),
};

// The position in this table is the course number. The spans only view the arrays above, whose
// static lifetime keeps them valid, and carry the differing lengths.
constexpr std::span<const Step> kLayouts[] = {
    kCourse0,  kCourse1,  kCourse2,  kCourse3,  kCourse4,  kCourse5,  kCourse6,  kCourse7,
    kCourse8,  kCourse9,  kCourse10, kCourse11, kCourse12, kCourse13, kCourse14, kCourse15,
    kCourse16, kCourse17, kCourse18, kCourse19, kCourse20, kCourse21, kCourse22, kCourse23,
    kCourse24, kCourse25, kCourse26, kCourse27, kCourse28, kCourse29,
};
// build_course_layout checks its argument against kCourseCount, not against the table, so a
// shorter table would be read past its end.
static_assert(std::size(kLayouts) == kCourseCount);

// Unpacks a step into the argument order of its primitive. The slots used here must match those
// the builders fill; the compiler cannot notice a mix-up between slots of the same type.
void run_step(const Step& s) {
    switch (s.piece) {
    case Piece::fence: add_fence(s.x, s.y, s.w, s.h); break;
    case Piece::hurdle: add_hurdle(s.x, s.y, s.w, s.h); break;
    case Piece::gate: add_gate(s.x, s.y, s.w, s.h, s.i1); break;
    case Piece::plate: add_latch(s.x, s.y, s.w, s.h); break;
    case Piece::obstacle: add_obstacle(s.x, s.y, s.w, s.h, s.i1); break;
    case Piece::water: add_water(s.x, s.y, s.w, s.h); break;
    case Piece::cart: add_cart(s.x, s.y, s.w, s.h, s.i1, s.f1, s.f2, s.f3); break;
    case Piece::surface: add_surface(s.x, s.y, s.w, s.h, s.f1, s.f2); break;
    case Piece::slope: add_slope(s.x, s.y, s.w, s.h, s.f1, s.f2); break;
    // Kind and tag come from i1 and i2, but the margin comes from f1.
    case Piece::goal: add_goal(s.x, s.y, s.w, s.h, s.i1, s.i2, s.f1); break;
    case Piece::flock: add_spawn_block(s.x, s.y, s.i1, s.i2, s.i3); break;
    case Piece::flock_with_temper:
        add_spawn_block_with_temper(s.x, s.y, s.i1, s.i2, s.i3, s.i4, s.i5);
        break;
    case Piece::dog: set_dog_start(s.x, s.y); break;
    }
}

}  // namespace

// Appends to whatever the collections already hold, so a second call without a reset would add its
// entries after the first course's and shift their indices.
void build_course_layout(int32_t course) {
    if (course < 0 || course >= kCourseCount) return;
    // Must come first: the borders take fence indices 0 to 3, so the course's own first fence gets
    // index 4. In course 2 the gate therefore becomes fence 6.
    add_border_fences();
    for (const Step& step : kLayouts[course]) run_step(step);
}
