// Beside std::lerp each is called by its qualified name, and each keeps its own precision.
#include <cmath>
#include "linea.h"

using namespace std;

int main()
{
	bool single = ::lerp(-1, 1, 0.1f) == -0.8f;
	bool standard = std::lerp(1.0, 3.0, 2.0) == 5.0; // extrapolates, in double
	return single && standard ? 0 : 1;
}
