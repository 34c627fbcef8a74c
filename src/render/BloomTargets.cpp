/*
 * Owns the GL objects of the bloom chain and runs it each frame. createBloomTargets builds the
 * scene framebuffer with two colour attachments and depth, a composite framebuffer at the scene's
 * size when needed, and two ping-pong framebuffers at the blur size. blurAndComposite bounces the
 * scene's second colour between the ping-pong targets, then hands the last result and the first
 * scene colour to the final program. The sizes stored at creation steer both methods.
 * releaseTargets deletes the targets and zeroes every name and size, so a later create starts
 * afresh.
 */
#include "render/BloomTargets.h"

#include "render/FramebufferStatus.h"
#include "render/PassTimer.h"
#include "render/shader/Shader.h"

#include <glad/gl.h>

namespace {
// 8-bit colour: whatever the lit programs write above 1.0 is stored as 1.0.
void allocateColourTexture(GLuint texture, int32_t width, int32_t height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Null data uploads no pixels, so the type only names a format; the contents are undefined
    // until a pass draws into them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
} // namespace

bool BloomTargets::createBloomTargets(int32_t width, int32_t height, int32_t blurW, int32_t blurH,
                                      int32_t outputW, int32_t outputH) {
    targetWidth = width;
    targetHeight = height;
    // A size of 0 or less falls back to the scene's: createBloomTargets(1280, 720) gives a 1280 x
    // 720 blur and a 1280 x 720 output.
    blurWidth = blurW > 0 ? blurW : width;
    blurHeight = blurH > 0 ? blurH : height;
    outputWidth = outputW > 0 ? outputW : width;
    outputHeight = outputH > 0 ? outputH : height;
    glGenFramebuffers(1, &sceneFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glGenTextures(2, colorTextures.data());
    // A GLenum index lets GL_COLOR_ATTACHMENT0 + i name attachment 0 and then 1: first the scene
    // colour, then the glow the blur reads.
    for (GLenum i = 0; i < 2; ++i) {
        allocateColourTexture(colorTextures[i], width, height);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                               colorTextures[i], 0);
    }
    glGenRenderbuffers(1, &depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
    // Depth only, no stencil, at the scene's size, so the lit passes depth-test inside the smaller
    // target too.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depthRenderbuffer);
    const GLenum drawBuffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Without this only attachment 0 would receive fragment output, and the glow attachment would
    // stay unwritten.
    glDrawBuffers(2, drawBuffers);
    if (outputWidth != width || outputHeight != height) {
        // The composite reads the scene texel for texel at its own size.
        glBindTexture(GL_TEXTURE_2D, colorTextures[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Checked while the scene framebuffer is still bound, since the check reads whatever is bound
    // to GL_FRAMEBUFFER.
    bool complete = reportIncompleteFramebuffer(kBloomFramebufferLine);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // A multisampled window (a driver may force it) cannot be blitted into at another size: the
    // composite then fills the window itself.
    GLint windowSamples = 0;
    // Read after framebuffer 0 is bound again, so the sample count is the window's and not the
    // scene target's.
    glGetIntegerv(GL_SAMPLE_BUFFERS, &windowSamples);
    // For example, a 640 x 360 scene in a single-sampled 1280 x 720 window gets a 640 x 360
    // composite target. Equal sizes, or a multisampled window, leave compositeFramebuffer at 0,
    // and blurAndComposite tests that.
    if ((outputWidth != width || outputHeight != height) && windowSamples == 0) {
        glGenFramebuffers(1, &compositeFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, compositeFramebuffer);
        glGenTextures(1, &compositeTexture);
        allocateColourTexture(compositeTexture, width, height);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               compositeTexture, 0);
        // The check comes before && so that each target's line still prints after an earlier
        // target has failed.
        complete = reportIncompleteFramebuffer(kBloomFramebufferLine) && complete;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    glGenFramebuffers(2, pingpongFramebuffers.data());
    glGenTextures(2, pingpongTextures.data());
    for (int i = 0; i < 2; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, pingpongFramebuffers[i]);
        // Blur targets take the blur size: halving each side means every blur pass shades a
        // quarter of the scene's pixels.
        allocateColourTexture(pingpongTextures[i], blurWidth, blurHeight);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               pingpongTextures[i], 0);
        complete = reportIncompleteFramebuffer(kBloomFramebufferLine) && complete;
    }
    return complete;
}

void BloomTargets::bindForScene() const {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BloomTargets::unbind() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void BloomTargets::blurAndComposite(const Shader& blur, const Shader& final, PassTimer* timer) {
    // Times the blur until next() below switches to the composite; the destructor ends that second
    // pass when the method returns.
    ScopedPassTime passTime(timer, RenderPass::Blur);
    // The blur's "image" sampler reads unit 0; the frame may have left another unit active.
    glActiveTexture(GL_TEXTURE0);
    blur.use();
    glViewport(0, 0, blurWidth, blurHeight);
    // horizontal is both the index of the target written and the shader's direction flag. With 10
    // passes the writes go to targets 1, 0, 1, ... 0, so horizontal ends at 1 and the last result
    // is pingpongTextures[1 - horizontal], target 0.
    int horizontal = 1;
    bool first = true;
    for (int pass = 0; pass < blurPasses; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, pingpongFramebuffers[horizontal]);
        blur.setInt("horizontal", horizontal);
        // Only the first pass reads the scene's glow attachment; each later pass reads what the
        // previous one wrote into the other target.
        glBindTexture(GL_TEXTURE_2D, first ? colorTextures[1] : pingpongTextures[1 - horizontal]);
        drawQuad();
        horizontal = 1 - horizontal;
        first = false;
    }
    passTime.next(RenderPass::Composite);
    // With a composite target, the final program draws at the scene's size; otherwise it draws
    // straight into the window's output area, which is cleared first.
    if (compositeFramebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, compositeFramebuffer);
        glViewport(0, 0, targetWidth, targetHeight);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, outputWidth, outputHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    final.use();
    glActiveTexture(GL_TEXTURE0);
    // The scene colour goes on unit 0 and the blurred glow on unit 1. Unit 0 is set again because
    // the blur left a ping-pong texture bound there.
    glBindTexture(GL_TEXTURE_2D, colorTextures[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, pingpongTextures[1 - horizontal]);
    final.setFloat("exposure", kBloomExposure);
    drawQuad();
    if (compositeFramebuffer != 0) {
        // Scaled up sharply: each scene texel becomes a block of window pixels.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, compositeFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The blit below copies colour only, so the window's depth is cleared here for whatever is
        // drawn over the composite.
        glClear(GL_DEPTH_BUFFER_BIT);
        glBlitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, outputWidth, outputHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Leaves framebuffer 0 bound for both read and draw with a window-sized viewport, the same
        // state the other branch ends in.
        glViewport(0, 0, outputWidth, outputHeight);
    }
}

void BloomTargets::drawQuad() {
    // The vertex array is built once, on first use, and releaseTargets does not delete it, so
    // rebuilt targets reuse it.
    if (quadVertexArray == 0) {
        // x, y, z, u, v per corner, in triangle-strip order.
        static const float kQuad[] = {-1.0f, 1.0f, 0.0f,  0.0f, 1.0f, -1.0f, -1.0f,
                                      0.0f,  0.0f, 0.0f,  1.0f, 1.0f, 0.0f,  1.0f,
                                      1.0f,  1.0f, -1.0f, 0.0f, 1.0f, 0.0f};
        glGenVertexArrays(1, &quadVertexArray);
        glGenBuffers(1, &quadVertexBuffer);
        glBindVertexArray(quadVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, quadVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Stride of five floats: attribute 0 takes the first three as position, and attribute 1
        // takes the next two, at an offset of three floats, as texture coordinates.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
    }
    glBindVertexArray(quadVertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unbound afterwards so that later buffer or attribute calls cannot change the quad's vertex
    // array.
    glBindVertexArray(0);
}

void BloomTargets::releaseTargets() {
    // The GL delete calls ignore names of 0, such as the composite's when it was never made.
    glDeleteFramebuffers(1, &sceneFramebuffer);
    glDeleteRenderbuffers(1, &depthRenderbuffer);
    glDeleteFramebuffers(2, pingpongFramebuffers.data());
    // Their textures go too: a window resized again and again rebuilds the targets each time.
    glDeleteTextures(2, colorTextures.data());
    glDeleteTextures(2, pingpongTextures.data());
    glDeleteFramebuffers(1, &compositeFramebuffer);
    glDeleteTextures(1, &compositeTexture);
    // Zeroing matters: blurAndComposite picks its path on compositeFramebuffer != 0, and
    // createBloomTargets generates fresh names into these fields.
    compositeFramebuffer = 0;
    compositeTexture = 0;
    sceneFramebuffer = 0;
    depthRenderbuffer = 0;
    pingpongFramebuffers = {};
    colorTextures = {};
    pingpongTextures = {};
    targetWidth = 0;
    targetHeight = 0;
    blurWidth = 0;
    blurHeight = 0;
    outputWidth = 0;
    outputHeight = 0;
}
