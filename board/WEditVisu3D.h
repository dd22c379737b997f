// The 3D preview: a panorama drawn as six textured cube faces seen from the
// centre. Drag to look around, wheel to zoom; a right click stores the camera
// as the panorama's start view or zoom limits, or as the edited hotspot's
// destination. All angles in degrees; the field of view is vertical.
//
// States: empty (disabled, nothing drawn), computing (disabled, the face
// thread runs), showing (enabled, the cube drawn). The faces stay with the
// face thread after the upload, so that a new GL context (full screen makes
// one) is filled again in initializeGL. GL work outside the GL callbacks runs
// between makeCurrent() and doneCurrent().
#pragma once

#include <QMenu>
#include <QOpenGLWidget>
#include <QPoint>

class ComputeCubeTextures;
class ORTPano;
class ORTSpot;

class WEditVisu3D : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit WEditVisu3D(QWidget* parent = nullptr);
    // Waits for a run in progress; deletes the thread, its faces and the GL set.
    ~WEditVisu3D() override;

    void setupProjection();
    // The cube is uploaded and drawn.
    bool isShowing() const { return displayList != 0; }

signals:
    void cameraChanged(double yaw, double pitch, double fov);
    void updateStartPosition(double yaw, double pitch, double fov);
    void updateMinFov(double fov);
    void updateMaxFov(double fov);
    void updateDestinationPosition(double yaw, double pitch, double fov);
    // The panorama shown changed; null: none.
    void shownPanoChanged(ORTPano* pano);

public slots:
    void updateCamera(double yaw, double pitch, double fov);
    void visualizePano(ORTPano* pano);
    void editSpot(ORTSpot* spot);
    void rebuildPano();
    void updateCube();
    void onUpdateStartPosition();
    void onUpdateMinFov();
    void onUpdateMaxFov();
    void onUpdateDestinationPosition();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    // Uploads the thread's faces (its texels) and compiles the list; false (no
    // list) when a face is missing or not an 8-bit RGB 512 x 512 picture. Needs
    // the context current.
    bool uploadFaces();
    // Deletes the list, so that nothing is drawn. The six textures stay as the
    // storage the next upload fills: allocating and clearing it afresh cost
    // more than the upload itself. Needs the context current.
    void dropCube();
    // The same from outside the GL callbacks.
    void dropCubeOutsideGL();
    // Deletes the list and the textures; needs the context current.
    void freeTextures();
    void onContextAboutToBeDestroyed();
    void clampToPano(double& y, double& p, double& f) const;
    void dragOffsets(QPoint at, double& dYaw, double& dPitch) const;

public:
    unsigned int displayList = 0;  // 0: nothing to draw
    unsigned int textures[6] = {};  // 0 until the first upload in a context
    bool rebuildNeeded = false;
    double yaw = 0.0;
    double pitch = 0.0;
    double fov = 90.0;
    int minSide = 1;               // never below 1: it divides the drag
    QPoint pressPoint{-1, -1};
    double yawOffset = 0.0;
    double pitchOffset = 0.0;
    double aspect = 1.0;           // the last non-empty view's width / height
    bool dragging = false;         // from a drag's first move until its release
    bool facesReady = false;       // the thread's faces are the shown panorama's, to be drawn
    ORTPano* pano = nullptr;
    ORTSpot* spot = nullptr;
    ComputeCubeTextures* faceThread = nullptr;
    QMenu viewMenu;
    QMenu destinationMenu;

private:
    double frustumHalfHeight = 0.0;  // kept by setupProjection, loaded by paintGL
    double frustumAspect = 1.0;
};
