#shader vertex
#version 330 core
// The floors and props, lit by the eight lamps and shadowed from the shadow light.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
layout (location = 2) in vec2 aTexCoords;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 FragPos;
out vec3 Normal;
out vec2 TexCoords;

void main()
{
    vec4 worldPos = model * vec4(aPos, 1.0);
    FragPos = worldPos.xyz;
    // Placements scale uniformly, so the model matrix itself carries normals.
    Normal = mat3(model) * aNormal;
    TexCoords = aTexCoords;
    gl_Position = projection * view * worldPos;
}

#shader fragment
#version 330 core
layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

in vec3 FragPos;
in vec3 Normal;
in vec2 TexCoords;

// No 2D sampler may share unit 1 with the cube map, so specular maps are not read here; the
// highlight strength follows the surface's own brightness instead.
uniform sampler2D texture_diffuse1;
// Light the material gives off by itself, times its diffuse colour (pale floors in dark places).
uniform vec3 emissive;

struct PointLight {
    vec3 position;
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float constant;
    float linear;
    float quadratic;
};

const int NR_POINT_LIGHTS = 8;
// Most lamps have no constant attenuation term: keep the light finite right at the lamp.
const float MIN_ATTENUATION_DENOMINATOR = 0.05;

uniform PointLight pointLights[NR_POINT_LIGHTS];
uniform vec3 viewPos;
uniform float shininess;
uniform vec3 brightness;

struct Lighting {
    vec3 ambient;
    vec3 direct;
};

// Blinn-Phong sum of the eight lamps, ambient and direct parts apart so shadows can dim the
// latter only.
Lighting lamps(vec3 fragPos, vec3 normal, vec3 albedo, vec3 specularMask)
{
    vec3 viewDir = normalize(viewPos - fragPos);
    Lighting sum = Lighting(vec3(0.0), vec3(0.0));
    for (int i = 0; i < NR_POINT_LIGHTS; ++i) {
        vec3 toLight = pointLights[i].position - fragPos;
        float dist = length(toLight);
        vec3 lightDir = toLight / max(dist, 0.0001);
        float attenuation = 1.0 / max(pointLights[i].constant + pointLights[i].linear * dist
                                      + pointLights[i].quadratic * dist * dist,
                                      MIN_ATTENUATION_DENOMINATOR);
        float diff = max(dot(normal, lightDir), 0.0);
        vec3 halfway = normalize(lightDir + viewDir);
        float spec = diff > 0.0 ? pow(max(dot(normal, halfway), 0.0), shininess) : 0.0;
        sum.ambient += attenuation * pointLights[i].ambient * albedo;
        sum.direct += attenuation * (pointLights[i].diffuse * diff * albedo
                                     + pointLights[i].specular * spec * specularMask);
    }
    // The scene brightness is a floor under everything, lamps or not.
    sum.ambient += brightness * albedo;
    return sum;
}

// Above this the scene colour rolls off towards white instead of clipping, so rock and timber
// right by a lamp keep their grain.
const float HIGHLIGHT_KNEE = 0.7;

vec3 rollOffHighlights(vec3 color)
{
    vec3 over = max(color - HIGHLIGHT_KNEE, 0.0);
    float room = 1.0 - HIGHLIGHT_KNEE;
    return min(color, HIGHLIGHT_KNEE) + room * (1.0 - exp(-over / room));
}

// Scene colour to output 0; what shines past white (lamps, surfaces right by a lamp) to output 1.
void writeColour(vec3 color)
{
    FragColor = vec4(rollOffHighlights(color), 1.0);
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    BrightColor = vec4(color * smoothstep(0.8, 1.2, luminance), 1.0);
}
uniform samplerCube depthMap;
uniform vec3 lightPos;
uniform float far_plane;
uniform int shadows;
// How many of the eight taps to take (a cheaper quality takes fewer).
uniform int shadowTaps;

// Mirrors the depth program: the cube holds perspective depth along each face's axis with this
// near plane and far_plane.
const float SHADOW_NEAR = 0.5;
// The shadow light stands for the light from above; the lamps still reach shadowed places from
// the side, so a full shadow keeps a quarter of their direct light.
const float SHADOW_STRENGTH = 0.75;

float axisDistance(vec3 fromLight)
{
    vec3 a = abs(fromLight);
    return max(a.x, max(a.y, a.z));
}

float storedAxisDistance(vec3 fromLight)
{
    float ndc = texture(depthMap, fromLight).r * 2.0 - 1.0;
    return 2.0 * far_plane * SHADOW_NEAR / ((far_plane + SHADOW_NEAR) - ndc * (far_plane - SHADOW_NEAR));
}

// 0 lit ... 1 in shadow. Up to eight taps spread in the surface's own plane (so a flat receiver
// compares against itself at every tap), lifted along the normal by about one shadow texel:
// no acne on lit floors, and the lift is too small to detach shadows from their casters.
float shadowAmount(vec3 fragPos, vec3 normal)
{
    if (shadows == 0)
        return 0.0;
    vec3 fromLight = fragPos - lightPos;
    float texel = 2.0 * axisDistance(fromLight) / float(textureSize(depthMap, 0).x);
    // Lift towards the light's side of the surface, whichever way the surface faces.
    if (dot(normal, fromLight) > 0.0)
        normal = -normal;
    vec3 side = normalize(cross(normal, abs(normal.y) < 0.99 ? vec3(0.0, 1.0, 0.0)
                                                             : vec3(1.0, 0.0, 0.0)));
    vec3 across = cross(normal, side);
    vec3 base = fromLight + normal * (1.5 * texel);
    // Where the light grazes the surface one texel spans a longer run of depths.
    float cosine = max(dot(normal, normalize(-fromLight)), 0.125);
    float bias = texel * (0.5 + 0.5 * sqrt(1.0 - cosine * cosine) / cosine);
    // Eight taps of a disc about two and a half texels wide, turned by a per-pixel angle: the
    // nearest-filtered map then gives a soft edge instead of a staircase.
    // Ordered so that the first two and the first four are each spread round the disc too.
    const vec2 taps[8] = vec2[](vec2(-0.94, -0.40), vec2(0.81, 0.67), vec2(0.95, -0.77),
                                vec2(-0.92, 0.46), vec2(-0.09, -0.93), vec2(-0.25, 0.99),
                                vec2(0.34, 0.29), vec2(0.54, -0.20));
    float angle = 6.2831853 * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    // A cheaper quality takes only the first taps; a program never told takes all eight.
    int count = shadowTaps > 0 ? min(shadowTaps, 8) : 8;
    float shadow = 0.0;
    for (int i = 0; i < count; ++i) {
        vec2 tap = turn * taps[i] * 2.5;
        vec3 p = base + (side * tap.x + across * tap.y) * texel;
        shadow += axisDistance(p) - bias > storedAxisDistance(p) ? 1.0 : 0.0;
    }
    return shadow / float(count);
}

void main()
{
    vec3 albedo = texture(texture_diffuse1, TexCoords).rgb;
    vec3 normal = normalize(Normal);
    Lighting light = lamps(FragPos, normal, albedo, albedo);
    writeColour(light.ambient + (1.0 - SHADOW_STRENGTH * shadowAmount(FragPos, normal)) * light.direct
                + emissive * albedo);
}
