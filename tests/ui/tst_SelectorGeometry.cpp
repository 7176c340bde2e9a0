// The fragment selector's geometry: where the sector may go, how it follows
// the displayed picture, and what its stored text reads and writes.
#include "engine/uImageSelector.h"
#include "support/TestSupport.h"
#include "ui/uSelectorGeometry.h"

namespace {

// The container has to be set before the sector, because the sector is clamped against whatever
// container is current.
TSelectorGeometry WithSector(QSizeF AContainer, QRectF ASector)
{
    TSelectorGeometry g;
    g.SetContainer(AContainer);
    g.SetSector(ASector);
    return g;
}

} // namespace

// The class has no fields: each test builds its own geometry, so the order of the tests does not
// matter. A slot ending in _data fills a table, and Qt Test calls the slot of the same name once
// for each row.
class TestSelectorGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Any placement ends inside the container with sides of at least 32
    // (or the container's side, when that is shorter).
    void placementIsClamped_data()
    {
        QTest::addColumn<QSizeF>("container");
        QTest::addColumn<QRectF>("asked");
        QTest::addColumn<QRectF>("placed");
        QTest::newRow("inside") << QSizeF(400, 300) << QRectF(10, 20, 100, 50) << QRectF(10, 20, 100, 50);
        // The size is kept and the position gives way: 380 + 100 passes 400, so left becomes 400 -
        // 100 = 300, and 290 + 50 passes 300, so top becomes 300 - 50 = 250.
        QTest::newRow("past right and bottom") << QSizeF(400, 300) << QRectF(380, 290, 100, 50)
                                               << QRectF(300, 250, 100, 50);
        QTest::newRow("negative position") << QSizeF(400, 300) << QRectF(-40, -1, 100, 50) << QRectF(0, 0, 100, 50);
        // The size is cut to 400x300 first. After that only position (0, 0) fits, so the asked 5,
        // 5 is lost.
        QTest::newRow("larger than container") << QSizeF(400, 300) << QRectF(5, 5, 900, 900)
                                               << QRectF(0, 0, 400, 300);
        QTest::newRow("below minimum side") << QSizeF(400, 300) << QRectF(10, 10, 3, 0) << QRectF(10, 10, 32, 32);
        // A negative size is not read as a rectangle drawn backwards, which would put its corner
        // at (-40, -40). The position stays and each side is raised to 32.
        QTest::newRow("negative size") << QSizeF(400, 300) << QRectF(10, 10, -50, -50) << QRectF(10, 10, 32, 32);
        // The container wins over the minimum side. The width can only be 20, which forces left to
        // 0, while the height still gets its 32 at top 10.
        QTest::newRow("container under 32") << QSizeF(20, 300) << QRectF(10, 10, 5, 5) << QRectF(0, 10, 20, 32);
        // Each value is judged by itself: the NaN and infinite positions become 0, the NaN width
        // becomes 32, and the valid height of 40 is kept. A comparison with NaN is false, so a
        // clamp has to handle it explicitly or in a suitable order.
        QTest::newRow("not a number")
            << QSizeF(400, 300) << QRectF(qQNaN(), qInf(), qQNaN(), 40) << QRectF(0, 0, 32, 40);
    }
    void placementIsClamped()
    {
        QFETCH(QSizeF, container);
        QFETCH(QRectF, asked);
        QFETCH(QRectF, placed);
        QCOMPARE(WithSector(container, asked).Sector(), placed);
    }

    // The sector marks the same region when the picture is shown at another
    // size; with no picture shown before, it is only clamped.
    void sectorFollowsTheDisplayedPicture_data()
    {
        QTest::addColumn<QSizeF>("from");
        QTest::addColumn<QRectF>("sector");
        QTest::addColumn<QSizeF>("to");
        QTest::addColumn<QRectF>("expected");
        // Position and size scale by the ratio of new to old container, here 800 / 400 = 2 and 600
        // / 300 = 2.
        QTest::newRow("doubled") << QSizeF(400, 300) << QRectF(40, 30, 100, 60) << QSizeF(800, 600)
                                 << QRectF(80, 60, 200, 120);
        QTest::newRow("halved") << QSizeF(800, 600) << QRectF(80, 60, 200, 120) << QSizeF(400, 300)
                                << QRectF(40, 30, 100, 60);
        // Scaling comes before clamping: 40 * 200 / 800 = 10, which is then raised to 32.
        QTest::newRow("shrunk below minimum") << QSizeF(800, 600) << QRectF(0, 0, 40, 40) << QSizeF(200, 150)
                                              << QRectF(0, 0, 32, 32);
        // A container of zero size gives no ratio to scale by, so the empty sector goes straight
        // to the clamp and comes out as the smallest one at the origin.
        QTest::newRow("first picture") << QSizeF(0, 0) << QRectF() << QSizeF(600, 300) << QRectF(0, 0, 32, 32);
    }
    void sectorFollowsTheDisplayedPicture()
    {
        QFETCH(QSizeF, from);
        QFETCH(QRectF, sector);
        QFETCH(QSizeF, to);
        QFETCH(QRectF, expected);
        // The sector is placed while the old container is current; the second SetContainer call is
        // the one that rescales it.
        TSelectorGeometry g = WithSector(from, sector);
        g.SetContainer(to);
        QCOMPARE(g.Sector(), expected);
    }

    void presets_data()
    {
        QTest::addColumn<QSizeF>("container");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QRectF>("expected");
        // The expected sides fit a third of the container's shorter side: 300 / 3 = 100 here and
        // in the portrait row.
        QTest::newRow("reset 600x300") << QSizeF(600, 300) << false << QRectF(20, 20, 100, 100);
        QTest::newRow("reset portrait") << QSizeF(300, 900) << false << QRectF(20, 20, 100, 100);
        // 60 / 3 = 20 is under the minimum, so the side is 32. A fixed side of 100 would have been
        // clamped to the full 60x60 at (0, 0). The position stays because 20 + 32 = 52 still fits.
        QTest::newRow("reset small picture") << QSizeF(60, 60) << false << QRectF(20, 20, 32, 32);
        QTest::newRow("select all") << QSizeF(640, 427) << true << QRectF(0, 0, 640, 427);
    }
    void presets()
    {
        QFETCH(QSizeF, container);
        QFETCH(bool, selectAll);
        QFETCH(QRectF, expected);
        // The starting sector differs from the expected one in every row, so a preset that did
        // nothing would fail.
        TSelectorGeometry g = WithSector(container, QRectF(100, 100, 50, 50));
        selectAll ? g.SelectAll() : g.Reset();
        QCOMPARE(g.Sector(), expected);
    }

    // Whole image: within 5 pixels of the container in both directions.
    void wholeImageRule_data()
    {
        QTest::addColumn<QRectF>("sector");
        QTest::addColumn<bool>("whole");
        QTest::newRow("exact") << QRectF(0, 0, 640, 480) << true;
        // 640 - 635 and 480 - 475 are both exactly 5, the largest difference that still counts.
        // The sector ends flush at 640 and 480, so the clamp leaves it as it is.
        QTest::newRow("5 smaller both ways") << QRectF(5, 5, 635, 475) << true;
        // One side that is 6 short is enough to refuse, even with the other side complete.
        QTest::newRow("6 narrower") << QRectF(0, 0, 634, 480) << false;
        QTest::newRow("6 lower") << QRectF(0, 0, 640, 474) << false;
        QTest::newRow("half") << QRectF(0, 0, 320, 240) << false;
        // The sides are rounded before they are compared: 634.6 counts as 635 and 474.6 as 475.
        // Unrounded, both would be 5.4 short and the answer would be false.
        QTest::newRow("rounded up") << QRectF(0, 0, 634.6, 474.6) << true;
    }
    void wholeImageRule()
    {
        QFETCH(QRectF, sector);
        QFETCH(bool, whole);
        QCOMPARE(WithSector(QSizeF(640, 480), sector).WholeImageSelected(), whole);
    }

    void selectorDataIsTheStoredForm()
    {
        // The fractions check the rounding: 20.4 goes down to 20 and 19.5 goes up to 20. The text
        // holds the container size, the sector size and then left:top, each part closed by a
        // semicolon.
        const TSelectorGeometry g = WithSector(QSizeF(640, 427), QRectF(20.4, 19.5, 213, 142));
        QCOMPARE(g.SelectorData(), QStringLiteral("640x427;213x142;20:20;"));
        // The engine's own parser has to be able to read what the geometry writes.
        QCOMPARE(TSelectorData::FromString(g.SelectorData()).ContainerSize.cx, 640);
    }

    // A stored text is scaled to the current display and clamped like any
    // placement; a text without a usable selection changes nothing.
    void storedTextIsScaledAndClamped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QRectF>("expected");
        // This has to equal the sector that storedTextIsScaledAndClamped() starts with, since a
        // refused text must leave that one in place.
        const QRectF before(50, 50, 60, 60);
        // The text was stored for 400x300 and the display is 800x600, so all four numbers are
        // doubled: 100x50 at 10:20 becomes 200x100 at 20:40.
        QTest::newRow("stored at half size") << "400x300;100x50;10:20;" << true << QRectF(20, 40, 200, 100);
        QTest::newRow("same size") << "800x600;100x50;10:12;" << true << QRectF(10, 12, 100, 50);
        // The container is the same, so the scale is 1 and only the clamp acts: left becomes 800 -
        // 100 = 700 and top becomes 0.
        QTest::newRow("outside the picture") << "800x600;100x50;5000:-70;" << true << QRectF(700, 0, 100, 50);
        // A container of 1x1 scales the width by 800, to about 800 million, and the result still
        // has to end as the whole picture.
        QTest::newRow("huge fragment") << "1x1;999999x999999;0:0;" << true << QRectF(0, 0, 800, 600);
        QTest::newRow("tiny fragment") << "800x600;1x1;10:10;" << true << QRectF(10, 10, 32, 32);
        // A negative fragment is accepted and raised to the minimum side, whereas the negative
        // container in the next row is refused, as it gives no usable scale.
        QTest::newRow("negative fragment") << "800x600;-100x-50;10:10;" << true << QRectF(10, 10, 32, 32);
        QTest::newRow("negative container") << "-800x600;100x50;10:10;" << false << before;
        QTest::newRow("empty") << "" << false << before;
        // Only four numbers are present; the position is missing, so the text is refused as a
        // whole rather than applied in part.
        QTest::newRow("four parts") << "800x600;100x50;" << false << before;
        QTest::newRow("not numbers") << "800x600;axb;1:2;" << false << before;
        // Scaling divides by the stored container, so a zero side has to be refused before that.
        QTest::newRow("zero container") << "0x600;100x50;1:2;" << false << before;
    }
    void storedTextIsScaledAndClamped()
    {
        QFETCH(QString, text);
        QFETCH(bool, applied);
        QFETCH(QRectF, expected);
        TSelectorGeometry g = WithSector(QSizeF(800, 600), QRectF(50, 50, 60, 60));
        QCOMPARE(g.SetSelectorData(text), applied);
        QCOMPARE(g.Sector(), expected);
    }

    // The text is one that storedTextIsScaledAndClamped() accepts, so the refusal comes from the
    // missing container alone.
    void nothingIsAppliedWithoutAPicture()
    {
        TSelectorGeometry g;
        QVERIFY(!g.SetSelectorData(QStringLiteral("400x300;100x50;10:20;")));
        QVERIFY(g.Sector().isEmpty());
    }

    // Dragging the sector: it follows the pointer from where it was grabbed
    // and stops flush with any edge it is pushed against.
    void moving_data()
    {
        // The grab point lies (10, 20) inside the sector, and the new corner is the pointer minus
        // that offset: (150, 140) gives (140, 120).
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        // Sector (100, 100, 80, 60) in 400x300, grabbed at (110, 120).
        QTest::newRow("inside") << QPointF(150, 140) << QRectF(140, 120, 80, 60);
        // 900 - 10 = 890 is limited to 400 - 80 = 320. The size does not change, unlike in a
        // resize.
        QTest::newRow("past the right") << QPointF(900, 120) << QRectF(320, 100, 80, 60);
        QTest::newRow("past the left") << QPointF(-300, 120) << QRectF(0, 100, 80, 60);
        QTest::newRow("past the bottom") << QPointF(110, 1000) << QRectF(100, 240, 80, 60);
        // Each axis is limited separately, so both stop at 0.
        QTest::newRow("past the top left") << QPointF(-50, -50) << QRectF(0, 0, 80, 60);
    }
    void moving()
    {
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        TSelectorGeometry g = WithSector(QSizeF(400, 300), QRectF(100, 100, 80, 60));
        QVERIFY(g.SectorContains(QPointF(110, 120)));
        g.BeginMove(QPointF(110, 120));
        g.MoveTo(to);
        QCOMPARE(g.Sector(), expected);
        // Pushing against an edge does not end a move; resizing() shows that it does end a resize.
        QVERIFY(g.Dragging() == TSelectorGeometry::TDrag::Move);
    }

    // The offset is fixed when the drag begins and is not derived again from the clamped sector.
    // At 330 the sector is still flush, as 330 - 10 = 320, and it leaves the edge only below that:
    // 300 - 10 = 290. Adding up pointer steps instead would throw it left by 570 on the way back
    // from 900.
    void movingBackAfterTheEdgeKeepsTheGrabPoint()
    {
        TSelectorGeometry g = WithSector(QSizeF(400, 300), QRectF(100, 100, 80, 60));
        g.BeginMove(QPointF(110, 120));
        g.MoveTo(QPointF(900, 120));
        g.MoveTo(QPointF(330, 120)); // the grab point is 10 in from the left
        QCOMPARE(g.Sector(), QRectF(320, 100, 80, 60));
        g.MoveTo(QPointF(300, 120));
        QCOMPARE(g.Sector(), QRectF(290, 100, 80, 60));
    }

    // Corner drags: two edges follow the pointer, the opposite ones stay, no
    // side gets shorter than 32; a pointer past the picture's edge puts the
    // moving edge on it and ends the drag.
    void resizing_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("goesOn");
        // Sector (100, 100, 80, 60) in 400x300; each corner grabbed exactly.
        QTest::newRow("bottom right out") << int(mrBottomRight) << QPointF(200, 190) << QRectF(100, 100, 100, 90)
                                          << true;
        // The asked sides would be 110 - 100 = 10 and 105 - 100 = 5. Both become 32, measured from
        // the fixed top left corner.
        QTest::newRow("bottom right in, clamped to 32")
            << int(mrBottomRight) << QPointF(110, 105) << QRectF(100, 100, 32, 32) << true;
        // The fixed corner is now the bottom right one at (180, 160), so the minimum is measured
        // back from it: 180 - 32 = 148 and 160 - 32 = 128.
        QTest::newRow("top left in, clamped to 32")
            << int(mrTopLeft) << QPointF(170, 170) << QRectF(148, 128, 32, 32) << true;
        QTest::newRow("top left out") << int(mrTopLeft) << QPointF(50, 60) << QRectF(50, 60, 130, 100) << true;
        // Left 100 and bottom 160 stay, so the width is 250 - 100 = 150 and the height 160 - 90 =
        // 70.
        QTest::newRow("top right") << int(mrTopRight) << QPointF(250, 90) << QRectF(100, 90, 150, 70) << true;
        QTest::newRow("bottom left") << int(mrBottomLeft) << QPointF(90, 200) << QRectF(90, 100, 90, 100) << true;
        // The right edge stops at 400, giving a width of 300. The other axis still follows the
        // pointer in the same call, so the height becomes 150 - 100 = 50 before the drag ends.
        QTest::newRow("past the right edge ends at it")
            << int(mrBottomRight) << QPointF(450, 150) << QRectF(100, 100, 300, 50) << false;
        QTest::newRow("past the left edge ends at it")
            << int(mrTopLeft) << QPointF(-5, 110) << QRectF(0, 110, 180, 50) << false;
        QTest::newRow("past the top edge ends at it")
            << int(mrTopRight) << QPointF(190, -1) << QRectF(100, 0, 90, 160) << false;
        // A single pixel past the bottom edge at 300 is enough to end the drag.
        QTest::newRow("past the bottom edge ends at it")
            << int(mrBottomLeft) << QPointF(100, 301) << QRectF(100, 100, 80, 200) << false;
    }
    void resizing()
    {
        QFETCH(int, marker);
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        QFETCH(bool, goesOn);
        TSelectorGeometry g = WithSector(QSizeF(400, 300), QRectF(100, 100, 80, 60));
        const QRectF s = g.Sector();
        const TMarkerType m = TMarkerType(marker);
        // The grab is exactly on the corner, so there is no offset and the moving edges land on
        // the pointer. QRectF::right() is left plus width, here 180, not one less as with QRect.
        const QPointF corner(m == mrTopLeft || m == mrBottomLeft ? s.left() : s.right(),
                             m == mrTopLeft || m == mrTopRight ? s.top() : s.bottom());
        g.BeginResize(m, corner);
        QCOMPARE(g.ResizeTo(to), goesOn);
        QCOMPARE(g.Sector(), expected);
        QCOMPARE(g.Dragging() == TSelectorGeometry::TDrag::Resize, goesOn);
        if (!goesOn) {
            // The point is inside the picture and would be a valid resize, so only the ended drag
            // can keep the sector unchanged.
            QCOMPARE(g.ResizeTo(QPointF(150, 150)), false); // an ended drag moves nothing
            QCOMPARE(g.Sector(), expected);
        }
    }

    // The markers lie inside the sector's corners. The rows bound their reach: a point 3 in from
    // the bottom right corner hits, one 6 in from the left edge misses.
    void markersSitInTheCorners_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("marker"); // -1: none
        // Sector (100, 100, 80, 60).
        QTest::newRow("top left") << QPointF(101, 101) << int(mrTopLeft);
        QTest::newRow("top right") << QPointF(179, 100) << int(mrTopRight);
        QTest::newRow("bottom left") << QPointF(100, 159) << int(mrBottomLeft);
        QTest::newRow("bottom right") << QPointF(177, 157) << int(mrBottomRight);
        QTest::newRow("middle") << QPointF(140, 130) << -1;
        QTest::newRow("just beside a marker") << QPointF(106, 101) << -1;
    }
    void markersSitInTheCorners()
    {
        QFETCH(QPointF, point);
        QFETCH(int, marker);
        const TSelectorGeometry g = WithSector(QSizeF(400, 300), QRectF(100, 100, 80, 60));
        TMarkerType found = mrTopLeft;
        QCOMPARE(g.MarkerAt(point, found), marker >= 0);
        // On a miss only the return value counts; what found then holds is left open.
        if (marker >= 0)
            QCOMPARE(int(found), marker);
    }

    void fitPictureRect_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QRectF>("fitted");
        // The smaller ratio decides: 400 / 1000 = 0.4 against 400 / 500 = 0.8. The picture becomes
        // 400x200 and is centred with (400 - 200) / 2 = 100 above it.
        QTest::newRow("wide picture") << QSizeF(1000, 500) << QRectF(0, 0, 400, 400) << QRectF(0, 100, 400, 200);
        // The origin of the bounds is added to the centring: 10 + (400 - 200) / 2 = 110.
        QTest::newRow("tall picture") << QSizeF(300, 600) << QRectF(10, 10, 400, 400) << QRectF(110, 10, 200, 400);
        QTest::newRow("small picture grows") << QSizeF(50, 50) << QRectF(0, 0, 200, 100) << QRectF(50, 0, 100, 100);
        // A default QSizeF is invalid, with both sides -1, so there is no ratio and the bounds
        // come back unchanged.
        QTest::newRow("no picture") << QSizeF() << QRectF(0, 0, 200, 100) << QRectF(0, 0, 200, 100);
    }
    void fitPictureRect()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, fitted);
        QCOMPARE(FitPictureRect(picture, bounds), fitted);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so moc's output has to be included here, after the
// class is complete.
QF_TEST_GUILESS_MAIN(TestSelectorGeometry)
#include "tst_SelectorGeometry.moc"
