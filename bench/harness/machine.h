#pragma once

// Where and when the figures were taken, for the heading of the results.
struct Machine {
    char processor[128];
    long processors;
    char kernel[160];
    char architecture[72];
    bool virtual_machine;
    char date[32];
};

Machine describe_machine();
