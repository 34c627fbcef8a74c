#shader vertex
#version 330 core
// Level pieces lit by the eight lamps, without shadows.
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

uniform sampler2D texture_diffuse1;
// A mesh without a specular map has its diffuse map here: highlights follow its brightness.
uniform sampler2D texture_specular1;
// Light the material gives off by itself, times its diffuse colour (way lights, lit rims).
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

// A lantern's glass is lit from inside, where no lamp term reaches it (its own light stands
// behind every face): whatever lies within a hand's breadth of a light shines by itself.
const float GLASS_RADIUS = 0.3;
const float GLASS_GLOW = 2.5;

vec3 glassGlow(vec3 fragPos, vec3 albedo)
{
    float glow = 0.0;
    for (int i = 0; i < NR_POINT_LIGHTS; ++i) {
        float dist = length(pointLights[i].position - fragPos);
        glow = max(glow, 1.0 - smoothstep(0.7 * GLASS_RADIUS, GLASS_RADIUS, dist));
    }
    return GLASS_GLOW * glow * albedo;
}

void main()
{
    vec3 albedo = texture(texture_diffuse1, TexCoords).rgb;
    vec3 mask = texture(texture_specular1, TexCoords).rgb;
    Lighting light = lamps(FragPos, normalize(Normal), albedo, mask);
    writeColour(light.ambient + light.direct + glassGlow(FragPos, albedo) + emissive * albedo);
}
