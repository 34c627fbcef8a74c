#shader vertex geometry
void main() {}
#shader
#shader fragment
out vec4 c;
#shader geometry
layout(points) in;