// RenderState: what the render traversal hands down the display tree — the
// matrix from content to device sub-pixels, the colour transform in force
// and the blend layers that enclose the object.
#pragma once

#include "core/base/matrix.h"
#include "render/raster/color_transform.h"
#include "render/raster/layer_stack.h"

namespace vxm {

struct RenderState {
  SMatrix matrix;
  SColorTransform colorTransform;
  LayerStack layers;

  RenderState() {
    colorTransform.SetIdentity();
    layers.Clear();
  }
  RenderState(const RenderState& other) : RenderState() { Assign(other); }
  ~RenderState() { layers.FreeBuffers(); }
  RenderState& operator=(const RenderState& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  // Copies matrix and colour transform and the other stack's levels (not
  // its buffers).
  void Assign(const RenderState& other) {
    matrix = other.matrix;
    colorTransform = other.colorTransform;
    layers.FreeBuffers();
    layers.Clear();
    layers.CopyFrom(other.layers);
  }
  void SetIdentity(bool version8Rules) {
    SMatrix::SetIdentity(&matrix, version8Rules);
    colorTransform.SetIdentity();
    layers.FreeBuffers();
    layers.Clear();
  }
};

}  // namespace vxm
