#include "board/WEditVisu3D.h"

#include "board/ComputeCubeTextures.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

// Corners of the six faces; seen from the centre each quad is counter-clockwise.
const GLfloat kCube[6][4][3] = {
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
const GLfloat kTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

const QPoint kNoPress(-1, -1);

// A yaw in -180..180, reached from any finite value without a long loop.
double wrappedYaw(double y)
{
    y = std::fmod(y, 360.0);
    while (y < -180.0)
        y += 360.0;
    while (y > 180.0)
        y -= 360.0;
    return y;
}

} // namespace

WEditVisu3D::WEditVisu3D(QWidget* parent)
    : QOpenGLWidget(parent), faceThread(new ComputeCubeTextures), viewMenu(this), destinationMenu(this)
{
    connect(faceThread, &QThread::finished, this, &WEditVisu3D::updateCube);

    QAction* start = viewMenu.addAction(QIcon(":/icon/zoom"), tr("set as start position"));
    connect(start, &QAction::triggered, this, &WEditVisu3D::onUpdateStartPosition);
    QAction* minFov = viewMenu.addAction(QIcon(":/icon/zoomin"), tr("set as min fov"));
    connect(minFov, &QAction::triggered, this, &WEditVisu3D::onUpdateMinFov);
    QAction* maxFov = viewMenu.addAction(QIcon(":/icon/zoomout"), tr("set as max fov"));
    connect(maxFov, &QAction::triggered, this, &WEditVisu3D::onUpdateMaxFov);
    QAction* destination = destinationMenu.addAction(QIcon(":/icon/zoom"), tr("set as destination view"));
    connect(destination, &QAction::triggered, this, &WEditVisu3D::onUpdateDestinationPosition);
}

WEditVisu3D::~WEditVisu3D()
{
    faceThread->wait();
    if (QOpenGLContext* c = context())
        disconnect(c, nullptr, this, nullptr);
    if (context() && (displayList != 0 || textures[0] != 0))
    {
        makeCurrent();
        freeTextures();
        doneCurrent();
    }
    delete faceThread;
}

void WEditVisu3D::setupProjection()
{
    frustumHalfHeight = std::tan(M_PI * fov / 361.0) * 0.01;
    frustumAspect = width() > 0 && height() > 0 ? double(width()) / double(height()) : aspect;
    // Without a cube the view shows the clear colour whatever the camera: a
    // frame would only take the cores the face thread is using.
    if (displayList != 0)
        update();
}

void WEditVisu3D::initializeGL()
{
    // A new context (first show, or full screen re-creating it) holds none of
    // the old names.
    displayList = 0;
    std::fill(std::begin(textures), std::end(textures), 0u);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &WEditVisu3D::onContextAboutToBeDestroyed,
            Qt::UniqueConnection);

    const QColor clear = palette().color(backgroundRole());
    glClearColor(GLfloat(clear.redF()), GLfloat(clear.greenF()), GLfloat(clear.blueF()), GLfloat(clear.alphaF()));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    setupProjection();

    if (facesReady && pano && !faceThread->isRunning() && faceThread->pano == pano)
        uploadFaces();
}

void WEditVisu3D::resizeGL(int w, int h)
{
    // An empty view keeps the last aspect and side: both divide.
    if (w > 0 && h > 0)
    {
        aspect = double(w) / double(h);
        minSide = std::max(1, std::min(w, h));
    }
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(w * ratio), GLsizei(h * ratio));
    clampToPano(yaw, pitch, fov);
    emit cameraChanged(yaw, pitch, fov);
    setupProjection();
}

void WEditVisu3D::paintGL()
{
    const double f = frustumHalfHeight;
    const double a = frustumAspect;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-f * a, f * a, -f, f, 0.01, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The stencil too (the frame buffer holds one, unused): the whole depth and
    // stencil word is then written, not each pixel's depth beside its stencil.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (displayList == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glRotatef(float(pitch + pitchOffset), -1.0f, 0.0f, 0.0f);
    glRotatef(float(yaw + yawOffset), 0.0f, 1.0f, 0.0f);
    glCallList(displayList);
    glFlush();
}

bool WEditVisu3D::uploadFaces()
{
    dropCube();
    if (!faceThread->hasTexels())
        return false;
    // Same size and format as the last set: the storage is refilled in place
    // (a new image would be checked and set up again before the first frame).
    if (textures[0] == 0)
        glGenTextures(6, textures);
    // Four bytes a pixel in the texture's own order: copied as they are, where
    // three would be widened pixel by pixel here.
    const GLsizei side = ComputeCubeTextures::kFaceSize;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 0; i < 6; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        GLint held = 0;  // 0 when new, or when an earlier upload found no memory
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &held);
        if (held == side)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE,
                            faceThread->texels[i].data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         faceThread->texels[i].data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    displayList = glGenLists(1);
    glNewList(displayList, GL_COMPILE);
    for (int i = 0; i < 6; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; ++c)
        {
            glTexCoord2fv(kTexCoords[c]);
            glVertex3fv(kCube[i][c]);
        }
        glEnd();
    }
    glEndList();
    return true;
}

void WEditVisu3D::dropCube()
{
    if (displayList == 0)
        return;
    glDeleteLists(displayList, 1);
    displayList = 0;
}

void WEditVisu3D::dropCubeOutsideGL()
{
    facesReady = false;
    if (displayList == 0 || !context())
        return;
    makeCurrent();
    dropCube();
    doneCurrent();
}

void WEditVisu3D::freeTextures()
{
    dropCube();
    if (textures[0] == 0)
        return;
    for (GLuint& texture : textures)
    {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
}

void WEditVisu3D::onContextAboutToBeDestroyed()
{
    // The faces stay ready: the next context uploads them again.
    makeCurrent();
    freeTextures();
    doneCurrent();
}

void WEditVisu3D::clampToPano(double& y, double& p, double& f) const
{
    if (pano)
        pano->clampView(y, p, f, aspect);
}

void WEditVisu3D::dragOffsets(QPoint at, double& dYaw, double& dPitch) const
{
    const int dx = pressPoint.x() - at.x();
    const int dy = pressPoint.y() - at.y();
    dYaw = dx * fov / minSide;
    dPitch = -(dy * fov / minSide);
}

void WEditVisu3D::mousePressEvent(QMouseEvent* e)
{
    pressPoint = e->pos();
    if (e->button() == Qt::RightButton)
    {
        QMenu& menu = spot ? destinationMenu : viewMenu;
        menu.popup(mapToGlobal(pressPoint));
        pressPoint = kNoPress;
    }
}

void WEditVisu3D::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || pressPoint == kNoPress)
        return;
    dragging = true;
    dragOffsets(e->pos(), yawOffset, pitchOffset);
    while (yaw + yawOffset < -180.0)
        yawOffset += 360.0;
    while (yaw + yawOffset > 180.0)
        yawOffset -= 360.0;
    if (pitch + pitchOffset < -90.0)
        pitchOffset = -90.0 - pitch;
    if (pitch + pitchOffset > 90.0)
        pitchOffset = 90.0 - pitch;
    if (pano)
    {
        double y = yaw + yawOffset;
        double p = pitch + pitchOffset;
        pano->clampView(y, p, fov, aspect);
        yawOffset = y - yaw;
        pitchOffset = p - pitch;
    }
    update();
    emit cameraChanged(yaw + yawOffset, pitch + pitchOffset, fov);
}

void WEditVisu3D::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || pressPoint == kNoPress)
        return;
    double dYaw = 0.0;
    double dPitch = 0.0;
    dragOffsets(e->pos(), dYaw, dPitch);
    yaw += dYaw;
    pitch += dPitch;
    yawOffset = 0.0;
    pitchOffset = 0.0;
    dragging = false;
    yaw = wrappedYaw(yaw);
    pitch = std::clamp(pitch, -90.0, 90.0);
    clampToPano(yaw, pitch, fov);
    update();
    emit cameraChanged(yaw, pitch, fov);
}

void WEditVisu3D::mouseDoubleClickEvent(QMouseEvent* e)
{
    pressPoint = kNoPress;
    e->ignore();  // the tool widget toggles full screen
}

void WEditVisu3D::wheelEvent(QWheelEvent* e)
{
    fov += e->angleDelta().y() / 30;
    fov = std::clamp(fov, 5.0, 170.0);
    clampToPano(yaw, pitch, fov);
    setupProjection();
    emit cameraChanged(yaw, pitch, fov);
    e->accept();
}

void WEditVisu3D::updateCamera(double y, double p, double f)
{
    // Hand-edited projects can hold anything: keep the camera drawable.
    if (!std::isfinite(y))
        y = 0.0;
    if (!std::isfinite(p))
        p = 0.0;
    if (!std::isfinite(f))
        f = 90.0;
    if (!dragging)
    {
        yaw = wrappedYaw(y);
        pitch = std::clamp(p, -90.0, 90.0);
    }
    fov = std::clamp(f, 5.0, 170.0);
    clampToPano(yaw, pitch, fov);
    emit cameraChanged(yaw, pitch, fov);
    setupProjection();
}

void WEditVisu3D::visualizePano(ORTPano* p)
{
    spot = nullptr;
    if (!p)
    {
        setEnabled(false);
        // Letting go of the panorama may precede its deletion (the board
        // deletes the current panorama right after): the face thread must not
        // read it any longer.
        faceThread->wait();
        if (pano)
        {
            disconnect(pano, &ORTPano::updateNeeded, this, &WEditVisu3D::rebuildPano);
            pano = nullptr;
            emit shownPanoChanged(nullptr);
        }
        dropCubeOutsideGL();
        return;
    }
    if (p == pano && !rebuildNeeded)
    {
        updateCamera(p->StartYaw, p->StartPitch, p->StartFov);
        return;
    }
    setEnabled(false);
    if (p != pano)
    {
        if (pano)
            disconnect(pano, &ORTPano::updateNeeded, this, &WEditVisu3D::rebuildPano);
        pano = p;
        connect(pano, &ORTPano::updateNeeded, this, &WEditVisu3D::rebuildPano);
        emit shownPanoChanged(pano);
    }
    dropCubeOutsideGL();
    if (!faceThread->isRunning())
    {
        rebuildNeeded = false;
        faceThread->pano = p;
        faceThread->start(QThread::InheritPriority);
    }
    updateCamera(p->StartYaw, p->StartPitch, p->StartFov);
}

void WEditVisu3D::editSpot(ORTSpot* s)
{
    if (s)
    {
        visualizePano(s->linkPano);
        spot = s;
        updateCamera(s->destinationYaw(), s->destinationPitch(), s->destinationFov());
    }
    else if (spot)
    {
        visualizePano(spot->owner);
    }
}

void WEditVisu3D::rebuildPano()
{
    rebuildNeeded = true;
    visualizePano(pano);
}

void WEditVisu3D::updateCube()
{
    if (faceThread->isRunning() || !pano)
        return;
    if (faceThread->pano != pano || rebuildNeeded)
    {
        rebuildNeeded = false;
        faceThread->pano = pano;
        faceThread->start(QThread::InheritPriority);
        return;
    }
    if (!faceThread->hasTexels())
    {
        // The run failed: stay empty; choosing the panorama again retries.
        dropCubeOutsideGL();
        rebuildNeeded = true;
        setEnabled(false);
        return;
    }
    facesReady = true;
    if (context())
    {
        makeCurrent();
        uploadFaces();  // the old list goes first
        doneCurrent();
    }
    setEnabled(true);
    update();
}

void WEditVisu3D::onUpdateStartPosition()
{
    emit updateStartPosition(yaw, pitch, fov);
}

void WEditVisu3D::onUpdateMinFov()
{
    emit updateMinFov(fov);
}

void WEditVisu3D::onUpdateMaxFov()
{
    emit updateMaxFov(fov);
}

void WEditVisu3D::onUpdateDestinationPosition()
{
    emit updateDestinationPosition(yaw, pitch, fov);
}
