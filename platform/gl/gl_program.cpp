// The renderer's GL helpers: shader programs, the sprite batch, texture uploads.
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "platform/gl/gl_internal.h"

namespace engine::gldetail {

namespace {
// Returns the shader's id, or 0 with the driver's message in `log`. The text shaderSource() gives
// is held in a local string because `source` points into it until glShaderSource has copied it.
GLuint compile(GLenum kind, const char* src, std::string& log) {
    GLuint s = glCreateShader(kind);
    const std::string text = shaderSource(src);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint okay = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okay);
    if (!okay) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

// Compiles both stages, links them and keeps the program in id_. On failure it returns false with
// a message in `error` that names the shader and quotes the driver's log.
bool Program::build(const char* name, const char* vertex, const char* fragment,
                    std::string& error) {
    std::string why;
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, why);
    // The fragment stage is tried only after the vertex stage succeeds, so `why` holds the log of
    // the one that failed.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        error = std::string("renderer: the ") + name + " shader does not compile: " + why;
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // GL keeps an attached shader alive until its program goes, so deleting both here leaves the
    // program nothing to clean up later.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint okay = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &okay);
    if (!okay) {
        char buf[2048];
        glGetProgramInfoLog(id_, sizeof buf, nullptr, buf);
        error = std::string("renderer: the ") + name + " shader does not link: " + buf;
        return false;
    }
    return true;
}

// id_ is still 0 when a stage failed to compile or build() never ran, and then no GL call is made.
Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

// Asks GL once per name and remembers the answer, including -1 for a uniform the program lacks,
// which glUniform calls ignore. Call it after build(), since an answer cached earlier would stick.
GLint Program::loc(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const GLint l = glGetUniformLocation(id_, name);
    locations_.emplace(name, l);
    return l;
}

void SpriteBatch::init() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Nine floats make a 36-byte vertex: position at byte 0, uv at 12, colour at 20. The vertex
    // array records these offsets along with vbo_, so a change to SpriteVertex has to be matched
    // here.
    const GLsizei stride = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
}

SpriteBatch::~SpriteBatch() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SpriteBatch::begin(Program* programs, const Mat4& mvp, GLuint plainTexture, bool reorder) {
    // Sprites still waiting belong to the previous programs and matrix, so they are drawn before
    // those are replaced.
    flush();
    programs_ = programs;
    // Other code may have switched programs since the last batch, so the first run must bind its
    // own again. Call state() after begin(): the texture is reset here but the mode is not.
    bound_ = nullptr;
    mvp_ = mvp;
    mvpSet_ = 0;
    plain_ = plainTexture;
    texture_ = 0;
    reorder_ = reorder;
}

void SpriteBatch::state(GLuint texture, SpriteMode mode) {
    if (mode == SpriteMode::Texture && texture == plain_) mode = SpriteMode::Flat;
    // Flat and soft discs read no texture: any will do.
    if (mode == SpriteMode::Flat || mode == SpriteMode::SoftDisc) texture = 0;
    // With the texture reduced to 0 for modes that ignore it, such sprites compare equal in
    // runFor() and can share a draw.
    texture_ = texture;
    mode_ = mode;
}

bool SpriteBatch::Run::overlaps(const Box& b) const {
    // The union box rejects most distant sprites before the per-sprite search. Boxes that merely
    // touch count as overlapping.
    if (!bounds.overlaps(b)) return false;
    for (const Box& o : boxes)
        if (o.overlaps(b)) return true;
    return false;
}

SpriteBatch::Run& SpriteBatch::runFor(const Box& box) {
    Run* target = nullptr;
    // Walks back from the newest run. With runs [glyphs, flat], a new glyph clear of the flat
    // sprites joins run 0 and is drawn before them; one that overlaps them stops the search and
    // opens run 2. The state is compared first because appending to a matching run keeps the order
    // within it.
    for (size_t i = used_; i-- > 0;) {
        Run& r = runs_[i];
        if (r.texture == texture_ && r.mode == mode_) {
            target = &r;
            break;
        }
        // Without reordering only the last run may take it.
        if (!reorder_ || r.overlaps(box)) break;
    }
    if (!target) {
        // Growing runs_ can move its elements, so a returned reference holds only until the next
        // runFor() call.
        if (used_ == runs_.size()) runs_.emplace_back();
        target = &runs_[used_++];
        target->texture = texture_;
        target->mode = mode_;
        target->verts.clear();
        target->boxes.clear();
        // A reused run still has its old bounds; starting from this box keeps them out of the
        // union below.
        target->bounds = box;
    }
    if (reorder_) {
        target->boxes.push_back(box);
        Box& b = target->bounds;
        b = {std::min(b.x0, box.x0), std::min(b.y0, box.y0), std::max(b.x1, box.x1),
             std::max(b.y1, box.y1)};
    }
    return *target;
}

void SpriteBatch::quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
    const SpriteVertex a{p0.x, p0.y, 0, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
    const SpriteVertex b{p1.x, p0.y, 0, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
    const SpriteVertex d{p1.x, p1.y, 0, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
    const SpriteVertex e{p0.x, p1.y, 0, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
    // Corners may come in either order, but Box::overlaps needs the smaller coordinate first.
    const Box box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x),
                  std::max(p0.y, p1.y)};
    std::vector<SpriteVertex>& verts = runFor(box).verts;
    // Two triangles share the diagonal a-d, so four corners become six vertices.
    verts.insert(verts.end(), {a, b, d, a, d, e});
}

void SpriteBatch::triangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c) {
    const Box box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                  std::max({a.y, b.y, c.y})};
    std::vector<SpriteVertex>& verts = runFor(box).verts;
    verts.insert(verts.end(), {a, b, c});
}

void SpriteBatch::flush() {
    upload_.clear();
    for (size_t i = 0; i < used_; ++i) {
        // Counted in vertices, as glDrawArrays expects: runs of 12 and 6 vertices start at 0 and
        // 12.
        runs_[i].first = upload_.size();
        upload_.insert(upload_.end(), runs_[i].verts.begin(), runs_[i].verts.end());
    }
    // Before the first begin() there are no programs to draw with, so whatever was collected is
    // dropped.
    if (upload_.empty() || !programs_) {
        used_ = 0;
        return;
    }
    auto count = [](int* counter, int n) {
        if (counter) *counter += n;
    };
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A fresh store for every upload: rewriting one the last draws still read would make a
    // browser's GL wait for them or copy it.
    const size_t bytes = upload_.size() * sizeof(SpriteVertex);
    // The store grows but does not shrink: after 3600 bytes, a flush of 1800 still allocates 3600
    // and fills the first half.
    capacity_ = std::max(bytes, capacity_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
    count(bufferUploads, 1);
    count(stateChanges, 1);  // the vertex array
    GLuint boundTexture = 0;
    for (size_t i = 0; i < used_; ++i) {
        const Run& run = runs_[i];
        if (run.verts.empty()) continue;
        const int mode = static_cast<int>(run.mode);
        Program* program = &programs_[mode];
        if (program != bound_) {
            program->use();
            bound_ = program;
            count(stateChanges, 1);
        }
        // A uniform belongs to its program, so each mode needs the matrix once per begin(); Flat
        // (3) sets bit 8. This must follow use(), because glUniform writes to the program in use.
        if (!(mvpSet_ & (1u << mode))) {
            glUniformMatrix4fv(program->loc("uMvp"), 1, GL_FALSE, glm::value_ptr(mvp_));
            mvpSet_ |= 1u << mode;
        }
        if (run.mode != SpriteMode::Flat && run.mode != SpriteMode::SoftDisc &&
            run.texture != boundTexture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, run.texture);
            boundTexture = run.texture;
            count(stateChanges, 1);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                     static_cast<GLsizei>(run.verts.size()));
        ++drawCalls;
    }
    // The runs stay in runs_ so their vectors' memory serves the next batch; runFor() clears them
    // on reuse.
    used_ = 0;
}

// Every texture gets the same format and sampling: the software rasteriser builds a shader
// variant for each combination it meets, which makes the first frame slow.
void uploadTexture(GLuint id, int w, int h, const uint8_t* rgba) {
    // The texture stays bound on the active unit afterwards, which matters to code that tracks
    // bindings.
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Mipmaps are built from level 0, so this has to come after the upload; the minifying filter
    // below reads them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace engine::gldetail
