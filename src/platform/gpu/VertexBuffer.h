#pragma once
#include "platform/gpu/GPUResource.h"

#include <span>

namespace platform {

// NUM_VERTICES vertices of DATA_PER_VERTEX floats each.
class VertexBuffer : public GPUResource {
public:
    int numVertices() const { return _numVertices; }
    int dataPerVertex() const { return _dataPerVertex; }

    // Writes NUM_VERTICES vertices from the start of DATA at vertex START_VERTEX; out-of-range calls are
    // logged and change nothing.
    void uploadFromVector(std::span<const float> DATA, int START_VERTEX, int NUM_VERTICES);

protected:
    VertexBuffer(std::shared_ptr<ContextShared> SHARED, int NUM_VERTICES, int DATA_PER_VERTEX)
        : GPUResource(std::move(SHARED)), _numVertices(NUM_VERTICES), _dataPerVertex(DATA_PER_VERTEX) {}
    virtual void upload(const float* DATA, int START_VERTEX, int NUM_VERTICES) = 0;

private:
    int _numVertices;
    int _dataPerVertex;
};

} // namespace platform
