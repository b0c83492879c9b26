/*
 * Turns the object by the pointer's frame-to-frame movement while a drag flag is set. Every path
 * through the frame stores the pointer position, so the next difference covers one frame only.
 */
#include "frontend/DragRotate.h"

#include "platform/input/input.h"

void DragRotate::onFrame() {
    const engine::Input& input = engine().service<engine::Input>();
    const engine::Vec3 pointer = input.mousePosition();
    if (input.pointerWentDown()) {
        isDragging = true;
        // Makes the movement zero in the press frame, so the object does not jump when a touch
        // lands far from the last position.
        previousMousePosition = pointer;
    } else if (input.pointerWentUp()) {
        isDragging = false;
        previousMousePosition = pointer;
        return;
    }
    if (isDragging) {
        const engine::Vec3 moved = pointer - previousMousePosition;
        object().rotate(engine::Vec3(0, -1, 0), (moved.x + moved.y) * deltaTime() * 5.f,
                        engine::Space::Self);
    }
    previousMousePosition = pointer;
}
