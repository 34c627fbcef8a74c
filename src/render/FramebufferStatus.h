#pragma once
// Completeness check of the bound framebuffer, reported as one console line.

// Prints the line when the framebuffer bound to GL_FRAMEBUFFER cannot be drawn into; returns
// whether it can. Drawing goes on either way.
bool reportIncompleteFramebuffer(const char* line);

inline const char* const kShadowFramebufferLine = "Framebuffer not complete";
inline const char* const kBloomFramebufferLine = "Framebuffer not complete!";
