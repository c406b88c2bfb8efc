#pragma once
// A flat set of sprites moved, scaled, turned, faded, shown and tinted together. There is no hierarchy:
// each member keeps its own absolute values, and the group applies every change to its current members as
// a difference (position, rotation), a factor (scale) or a copy (alpha, visibility, variable). A sprite
// added later keeps its own values; a group merged into another keeps its record, so its x and y then read
// as an offset from the outer group.
//
// Pooled: getInstance hands out the group pooled last as new; dispose gives the group object back and
// leaves its sprites where they are; destroy first sends every member to the sprite pool. Each derived
// pooled class has its own pool. Pooled objects live as long as the process; dispose(false) only keeps the
// object out of the pool. Kinds made with their own constructor belong to their maker.
//
// Callers never set scale 0 (the next change divides by it) and call setPivot only on members with a size.
#include "core/GPUSprite.h"
#include "utils/Utils.h"

#include <any>
#include <vector>

class GPUSpriteGroup {
public:
    static GPUSpriteGroup* getInstance();
    // Test hook: empties the pool (the objects stay alive) and restarts the id counter.
    static void resetPool();
    static std::size_t poolSize() { return _pool.size(); }
    // Every group made, derived kinds included.
    static int instance;

    GPUSpriteGroup();
    virtual ~GPUSpriteGroup() = default;
    GPUSpriteGroup(const GPUSpriteGroup&) = delete;
    GPUSpriteGroup& operator=(const GPUSpriteGroup&) = delete;

    virtual void setChannel(int CHANNEL);
    virtual void addSprite(GPUSprite* SPRITE);
    virtual void mergeGroup(GPUSpriteGroup* GROUP, bool DISPOSE_GROUP = false);
    virtual double variable() const { return _variable; }
    virtual void variable(double VALUE);
    virtual double alpha() const { return _alpha; }
    virtual void alpha(double VALUE);
    virtual bool visible() const { return _visible; }
    virtual void visible(bool VALUE);
    virtual double rotation() const { return _rotation; }
    virtual void rotation(double VALUE);
    virtual double scale() const { return _scale; }
    virtual void scale(double VALUE);
    virtual double xR() const;
    virtual void xR(double VALUE);
    virtual double yR() const;
    virtual void yR(double VALUE);
    virtual double x() const { return _x; }
    virtual void x(double VALUE);
    virtual double y() const { return _y; }
    virtual void y(double VALUE);
    // The members' extent relative to the recorded position; rotation and mirror are not counted.
    virtual Utils::Rect bounds() const;
    virtual void setPivot(double X, double Y);
    // Relative to the recorded position, inside bounds: left and top edges in, right and bottom out.
    virtual bool hitTest(double X, double Y);
    virtual void destroy(bool POOL = true);
    virtual void dispose(bool POOL = true);

    bool inPool() const { return _inPool; }

    std::vector<GPUSprite*> sprites;
    std::any params;
    int id;

protected:
    // Back to the state of a new group (members, params, recorded values).
    void reset();

    double _x = 0;
    double _y = 0;
    double _scale = 1;
    double _rotation = 0;
    double _alpha = 1;
    bool _visible = true;
    double _variable = 0;
    bool _inPool = false;

private:
    static std::vector<GPUSpriteGroup*> _pool;
};
